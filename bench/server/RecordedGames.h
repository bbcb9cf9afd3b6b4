#pragma once
// Real games for the server's benchmark and load tools: the built-in player plays headless,
// recorded as the game records it, with the score of its last game over read from the trace.
#include <cstdint>
#include <string>
#include <vector>

struct BenchGame {
    std::string replay;
    std::int64_t score = 0;
    std::int64_t frames = 0;
};

// `seconds` of play for each seed; games without a game over are left out.
std::vector<BenchGame> RecordGames(const std::vector<std::uint32_t>& seeds, double seconds);
