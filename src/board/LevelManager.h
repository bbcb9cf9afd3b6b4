#pragma once
// The level table and the current level, shared by the whole program.
#include <optional>
#include <vector>

#include "board/Level.h"

class LevelManager {
public:
    LevelManager() = delete;

    // The 33 rows, built on first use and never changed.
    static const std::vector<Level>& levels();

    static int CurrentLevelIndex();
    // Makes levels()[value] the current row. A value outside 0 to LastLevelIndex() is refused
    // with one error line and changes nothing: the index never leaves the table.
    static void SetCurrentLevelIndex(int value);
    // The current row. Throws std::logic_error before the index was first assigned.
    static const Level& CurrentLevel();
    static bool HasCurrentLevel() { return currentLevel_.has_value(); }

    static int LastLevelIndex() { return static_cast<int>(levels().size()) - 1; }
    // True on the last row: there is no further level to announce.
    static bool AtLastLevel() { return currentLevelIndex_ >= LastLevelIndex(); }

    // Back to the program's starting state: index 0, no current row.
    static void ResetForTests();

private:
    static inline int currentLevelIndex_ = 0;
    static inline std::optional<Level> currentLevel_;
};
