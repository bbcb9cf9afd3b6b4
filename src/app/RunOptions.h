#pragma once
// What the command line asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the window accepts: the smallest portrait window that still shows the board, and a
// sanity limit for sizes read back from the settings.
inline constexpr int kMinWindowWidth = 180;
inline constexpr int kMinWindowHeight = 320;
inline constexpr int kMaxWindowSide = 16384;

struct RunOptions {
    bool headless = false;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int fps = 60;
    bool fpsGiven = false;  // given, it wins over the rate a scene asks for
    std::optional<double> seconds;
    std::optional<std::int64_t> frames;
    std::string inputFile;
    std::string traceFile;
    std::string recordFile;  // --record: the run's replay
    std::string replayFile;  // --replay: play this replay instead of live input
    bool resume = false;     // --resume: go on with the game that was cut short
    std::string dataDir;
    bool stats = false;
    std::string scene;
    bool autoplay = false;  // the built-in player presses the keys and buttons
    // --reachability: the network the game is told it has (0 none, 1 carrier data, 2 local
    // area); unset: read from the machine's interfaces.
    std::optional<int> reachability;
    // Desktop window.
    int windowWidth = 0;   // 0: the remembered size (or a default)
    int windowHeight = 0;
    bool fullscreen = false;
    bool mute = false;
    bool verbose = false;  // info lines of the log on the console too
    // --leaderboard-url: the online leaderboard (checked); empty: the setting, else the local one.
    std::string leaderboardUrl;
    struct Screenshot {
        double time = 0.0;  // game seconds
        std::string file;
    };
    std::vector<Screenshot> screenshots;
};
