#include "pieces/Level.h"

#include <limits>

namespace {
float CheckedRate(float rate) {
    // The smallest positive float counts as zero here: a rate that small never spawns.
    if (!(rate > std::numeric_limits<float>::denorm_min()) || rate > 1.0f)
        throw Level::ArgumentOutOfRange("rate", "rate should be in (0,1]");
    return rate;
}

float CheckedBlockRate(float blockRate) {
    if (!(blockRate >= 0.0f) || !(blockRate < 1.0f))
        throw Level::ArgumentOutOfRange("blockRate", "blockRate should be in [0,1)");
    return blockRate;
}
}  // namespace

// rate is checked before blockRate: the member order makes the initialisers run in that order.
Level::Level(int score_, float rate_, float blockRate_)
    : score(score_), rate(CheckedRate(rate_)), blockRate(CheckedBlockRate(blockRate_)) {}
