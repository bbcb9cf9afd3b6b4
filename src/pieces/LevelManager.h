#pragma once
// The level table and the current level. The current level belongs to one running game (its
// engine) and is shared across that game's scenes. It sits with the pieces because they read
// it (a block's material, a pickup's quiet reach of the next level); the board moves it on.
#include <optional>
#include <vector>

#include "pieces/Level.h"
#include "platform/Event.h"

class Engine;

// The level-up event: raised with the new level index (see LevelUp).
using LevelUpEvent = Event<int>;

class LevelManager {
public:
    LevelManager() = delete;

    // The 33 rows, built on first use and never changed.
    static const std::vector<Level>& levels();

    static int CurrentLevelIndex(Engine& engine);
    // Makes levels()[value] the current row. A value outside 0 to LastLevelIndex() is refused
    // with one error line and changes nothing: the index never leaves the table.
    static void SetCurrentLevelIndex(Engine& engine, int value);
    // The current row. Throws std::logic_error before the index was first assigned.
    static const Level& CurrentLevel(Engine& engine);
    static bool HasCurrentLevel(Engine& engine);

    static int LastLevelIndex() { return static_cast<int>(levels().size()) - 1; }
    // True on the last row: there is no further level to announce.
    static bool AtLastLevel(Engine& engine) { return CurrentLevelIndex(engine) >= LastLevelIndex(); }

    // LevelUp's onLevelUp. Kept here with the level so that the blocks can follow it.
    static LevelUpEvent& onLevelUp(Engine& engine);

private:
    // Kept in the engine; a new engine starts at index 0 with no current row.
    struct Current {
        int currentLevelIndex_ = 0;
        std::optional<Level> currentLevel_;
        LevelUpEvent onLevelUp;
    };
};
