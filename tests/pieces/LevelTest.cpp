// A level row and its argument checks.
#include <limits>

#include <gtest/gtest.h>

#include "pieces/Level.h"

namespace {
struct BadLevel {
    float rate;
    float blockRate;
    const char* param;
    const char* message;
};

constexpr float kTiny = std::numeric_limits<float>::denorm_min();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each row breaks at least one bound. NaN has its own rows because it compares false with
// everything: a check written as "too low or too high" would let it through.
const BadLevel kBad[] = {
    {0.0f, 0.0f, "rate", "rate should be in (0,1]"},
    {kTiny, 0.0f, "rate", "rate should be in (0,1]"},  // the smallest positive float counts as none
    {-0.5f, 0.0f, "rate", "rate should be in (0,1]"},
    {1.0000001f, 0.0f, "rate", "rate should be in (0,1]"},
    {kNaN, 0.0f, "rate", "rate should be in (0,1]"},
    {0.0f, 1.0f, "rate", "rate should be in (0,1]"},  // rate is checked first
    {1.0f, 1.0f, "blockRate", "blockRate should be in [0,1)"},
    {1.0f, -0.001f, "blockRate", "blockRate should be in [0,1)"},
    {0.5f, 2.0f, "blockRate", "blockRate should be in [0,1)"},
    {0.5f, kNaN, "blockRate", "blockRate should be in [0,1)"},
};
}  // namespace

TEST(LevelTest, RejectsArgumentsOutOfRange) {
    for (const BadLevel& c : kBad) {
        // to_string prints six decimals, so kTiny appears as 0.000000 and 1.0000001 as 1.000000;
        // the parameter name helps to tell the rows apart.
        SCOPED_TRACE(std::string(c.param) + " " + std::to_string(c.rate) + " " + std::to_string(c.blockRate));
        try {
            Level level(10, c.rate, c.blockRate);
            // Reached only when the constructor accepts the arguments; an exception of another
            // type passes the catch below and fails the case by itself.
            ADD_FAILURE() << "built a level with rate " << level.rate << " and blockRate " << level.blockRate;
        } catch (const Level::ArgumentOutOfRange& e) {
            EXPECT_EQ(e.ParamName(), c.param);
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(LevelTest, KeepsValidArguments) {
    const Level a(10, 1.0f, 0.0f);
    EXPECT_EQ(a.score, 10);
    EXPECT_EQ(a.rate, 1.0f);
    EXPECT_EQ(a.blockRate, 0.0f);
    // The outermost accepted values: twice the smallest positive float for rate, and the largest
    // float below 1 for blockRate. The score is not range-checked, so -3 is kept.
    const Level b(-3, 2.0f * kTiny, 0.99999994f);
    EXPECT_EQ(b.score, -3);
    EXPECT_EQ(b.rate, 2.0f * kTiny);
    EXPECT_EQ(b.blockRate, 0.99999994f);
}
