#pragma once
// The level-up announcement. Every frame it compares the score with the current level's
// threshold; on reaching it, the announcement shows (text, size bounce, sound), the level
// advances and `onLevelUp` is raised. While it runs, `isRun` holds moves and the spawner.
// At the top of the table there is no next level, so nothing more is announced there.
// The static state is shared by the whole program (blocks subscribe to the event in code),
// hence ResetForTests.
#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class AudioSource;
class Score;
class Text;

using LevelUpEvent = Event<int>;

class LevelUp : public Component {
public:
    static constexpr float kGrowth = 10.0f;       // the announcement starts at this many times its size
    static constexpr float kShrinkTime = 0.5f;    // seconds back to its resting size

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LevelUp>(*this); }

    // Raised after each level-up with the new level index.
    static inline LevelUpEvent onLevelUp;
    // True while an announcement runs: moves are refused and the spawner waits.
    static inline bool isRun = false;

    // Set in the scene: the counter whose score is watched.
    Ref<Score> score;

    void Start() override;
    void Update() override;

    // Clears the flag and every subscriber (tests start from a clean program state).
    static void ResetForTests();

private:
    // Completion of the shrink: the announcement is over.
    void OneDone();

    Ref<AudioSource> audio;
    Ref<Text> text;
    Vector3 scale{1.0f};
};
