#pragma once
// The player's progress that outlives a game: the best score (kept in the settings store,
// survives restarts) and the gem count (memory only, for this run of the program).
#include <string_view>

class SettingsStore;

class SaveGame {
public:
    static constexpr std::string_view kBestScoreKey = "bestscore";

    static void Init();
    static int Gem();
    static void SetGem(int value);
    static int BestScore();
    static void SetBestScore(int value);

    // A new run of the program, for tests: back to the start-of-run state.
    static void ResetForTests();

private:
    static SettingsStore* Store();
    static inline bool _initialized = false;
    static inline int _gem = 0;
    static inline int _bestScore = 0;
};
