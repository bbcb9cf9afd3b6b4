#pragma once
// Plays a posted replay again, headless, with the game's own engine and scenes, and says
// whether it reaches a game over with the score claimed.
#include <cstdint>
#include <string>
#include <string_view>

#include "server/Storage.h"

struct VerifyLimits {
    // A replay longer than this is rejected unplayed: two hours of play at 60 frames a second.
    std::int64_t maxFrames = 2 * 60 * 60 * 60;
    // And one that keeps the worker longer than this (wall clock) is given up on.
    double maxSeconds = 60.0;
};

struct VerifyResult {
    Verdict verdict;
    std::int64_t frames = 0;  // frames played
};

// The game version this server plays replays of (a replay of another would play another game).
std::string ServerGameVersion();

VerifyResult VerifyReplay(std::string_view replay, std::int64_t claimedScore, const VerifyLimits& limits);
