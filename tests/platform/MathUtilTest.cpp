/*
 * Checks the scalar, vector and colour helpers of Mathf against hand-worked values. Where many
 * inputs share one rule, a local table of cases is looped over, and the failing input is streamed
 * into the message so that the row can be found. Tolerances follow the arithmetic: a fixed margin
 * for PingPong, a few units in the last place for computed interpolations, and exact equality
 * where a result must be one of the inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/MathUtil.h"

namespace {

TEST(MathUtilTest, PingPongIsATriangleWave) {
    struct Case {
        float x, length, expected;
    };
    // The wave repeats after twice the length. For x=6.5 and length 2 the period is 4, so 6.5
    // folds to 2.5, which is past the peak and comes back as 4 - 2.5 = 1.5.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},  {0.5f, 1.0f, 0.5f},   {1.0f, 1.0f, 1.0f},  {1.5f, 1.0f, 0.5f},
        {2.0f, 1.0f, 0.0f},  {2.5f, 1.0f, 0.5f},   {3.7f, 1.0f, 0.3f},  {4.0f, 1.0f, 0.0f},
        {3.0f, 2.0f, 1.0f},  {5.0f, 2.0f, 1.0f},   {6.5f, 2.0f, 1.5f},  {1.0f, 2.0f, 1.0f},
        // Mirrored for negative x.
        {-0.5f, 1.0f, 0.5f}, {-1.0f, 1.0f, 1.0f},  {-1.5f, 1.0f, 0.5f}, {-3.7f, 1.0f, 0.3f},
        {-3.0f, 2.0f, 1.0f}, {-100.25f, 2.0f, 0.25f},
        // No wave without a length.
        {1.5f, 0.0f, 0.0f},  {1.5f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathf::PingPong(c.x, c.length), c.expected, 1e-5f) << "x=" << c.x << " length=" << c.length;
    }
}

TEST(MathUtilTest, PingPongStaysInsideItsRange) {
    // Sweeps x from -27.4 to 27.4, about 19 periods of 1.4 on each side of zero, so rounding near
    // the folds would show as a value just outside the range. ASSERT stops at the first such x.
    for (int i = -2000; i <= 2000; ++i) {
        const float x = static_cast<float>(i) * 0.0137f;
        const float v = Mathf::PingPong(x, 0.7f);
        ASSERT_GE(v, 0.0f) << x;
        ASSERT_LE(v, 0.7f) << x;
    }
}

TEST(MathUtilTest, LerpClampsKAtBothEnds) {
    struct Case {
        float a, b, k, expected;
    };
    const Case cases[] = {
        {2.0f, 6.0f, 0.0f, 2.0f},  {2.0f, 6.0f, 1.0f, 6.0f},  {2.0f, 6.0f, 0.25f, 3.0f},
        {2.0f, 6.0f, -3.0f, 2.0f}, {2.0f, 6.0f, 7.0f, 6.0f},  {6.0f, 2.0f, 0.75f, 3.0f},
        {6.0f, 2.0f, 1.5f, 2.0f},  {-1.0f, 1.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.k), c.expected) << c.a << " " << c.b << " " << c.k;
    }
}

TEST(MathUtilTest, VectorAndColourLerpWorkPerChannelWithClampedK) {
    const Vector2 v2 = Mathf::Lerp(Vector2(0.0f, 10.0f), Vector2(4.0f, -10.0f), 0.25f);
    EXPECT_FLOAT_EQ(v2.x, 1.0f);
    EXPECT_FLOAT_EQ(v2.y, 5.0f);
    // A k of 2 must land exactly on the end point; extrapolating would give x = 5 and z = -5.
    const Vector3 v3 = Mathf::Lerp(Vector3(1.0f, 2.0f, 3.0f), Vector3(3.0f, 2.0f, -1.0f), 2.0f);
    EXPECT_EQ(v3, Vector3(3.0f, 2.0f, -1.0f));
    EXPECT_EQ(Mathf::Lerp(Vector3(1.0f, 2.0f, 3.0f), Vector3(3.0f, 2.0f, -1.0f), -1.0f), Vector3(1.0f, 2.0f, 3.0f));

    const Color from{0.0f, 1.0f, 0.2f, 1.0f};
    const Color to{1.0f, 0.0f, 0.6f, 0.0f};
    const Color half = Mathf::Lerp(from, to, 0.5f);
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.g, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.4f);
    EXPECT_FLOAT_EQ(half.a, 0.5f);  // alpha too
    EXPECT_EQ(Mathf::Lerp(from, to, 3.0f), to);
    EXPECT_EQ(Mathf::Lerp(from, to, -3.0f), from);
}

TEST(MathUtilTest, ClampAndClamp01) {
    EXPECT_EQ(Mathf::Clamp01(-0.1f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(0.3f), 0.3f);
    EXPECT_EQ(Mathf::Clamp01(1.1f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(5.0f, -2.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::Clamp(-5.0f, -2.0f, 3.0f), -2.0f);
    EXPECT_EQ(Mathf::Clamp(1.5f, -2.0f, 3.0f), 1.5f);
}

TEST(MathUtilTest, RoundToIntSendsHalvesToTheEvenNeighbour) {
    struct Case {
        float v;
        int expected;
    };
    // Halves go to the even side, so 2.5 gives 2 and 3.5 gives 4. The floats next to 2.5 show that
    // only the exact half is treated this way. 8388609 is 2^23+1, where adding 0.5 in float
    // arithmetic would round up to 8388610. Values beyond int saturate at its limits, and NaN
    // gives 0.
    const Case cases[] = {
        {0.0f, 0},       {0.4f, 0},      {0.5f, 0},       {0.6f, 1},       {1.5f, 2},
        {2.5f, 2},       {3.5f, 4},      {2.4999998f, 2}, {2.5000002f, 3}, {-0.5f, 0},
        {-1.5f, -2},     {-2.5f, -2},    {-3.5f, -4},     {-2.6f, -3},     {-2.4f, -2},
        {8388609.0f, 8388609},           {-16777217.0f, -16777216},  // -2^24-1 is not a float
        {1e10f, std::numeric_limits<int>::max()},  {-1e10f, std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected) << c.v;
}

TEST(MathUtilTest, SqrtAndApproximately) {
    EXPECT_EQ(Mathf::Sqrt(9.0f), 3.0f);
    EXPECT_EQ(Mathf::Sqrt(2.0f), std::sqrt(2.0f));
    EXPECT_TRUE(std::isnan(Mathf::Sqrt(-1.0f)));

    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    // The difference here is about 1e-5, well over the tolerance near 1, while the line above
    // differs by a single float step.
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 9e-7f));   // absolute floor near zero: 8 epsilons
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));  // relative far from zero
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
    EXPECT_TRUE(Mathf::Approximately(-3.0f, -3.0f));
    EXPECT_FALSE(Mathf::Approximately(-3.0f, 3.0f));
}

}  // namespace
