#pragma once
// The level-up announcement. Its per-frame watch of the score comes with the level-up
// screen; until then no announcement ever runs, so `isRun` stays false and `onLevelUp`
// is never raised. The static state is shared by the whole program (blocks subscribe to
// the event in code), hence ResetForTests.
#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"

using LevelUpEvent = Event<int>;

class LevelUp : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LevelUp>(*this); }

    // Raised after each level-up with the new level index.
    static inline LevelUpEvent onLevelUp;
    // True while an announcement runs: moves are refused and the spawner waits.
    static inline bool isRun = false;

    // Clears the flag and every subscriber (tests start from a clean program state).
    static void ResetForTests();
};
