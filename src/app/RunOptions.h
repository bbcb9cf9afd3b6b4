#pragma once
// What the command line asked for.
#include <cstdint>
#include <optional>
#include <string>

struct RunOptions {
    bool headless = false;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int fps = 60;
    std::optional<double> seconds;
    std::optional<std::int64_t> frames;
    std::string inputFile;
    std::string traceFile;
    std::string dataDir;
    bool stats = false;
    std::string scene;
};
