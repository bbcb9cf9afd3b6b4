#pragma once
// The player's progress that outlives a game: the best score (kept in the settings store,
// survives restarts) and the gem count (memory only, for this run of the program, which is
// the engine's life).
#include <string_view>

class Engine;

class SaveGame {
public:
    static constexpr std::string_view kBestScoreKey = "bestscore";

    static void Init(Engine& engine);
    static int Gem(Engine& engine);
    static void SetGem(Engine& engine, int value);
    static int BestScore(Engine& engine);
    static void SetBestScore(Engine& engine, int value);

private:
    // Kept in the engine.
    struct Progress {
        bool _initialized = false;
        int _gem = 0;
        int _bestScore = 0;
    };
};
