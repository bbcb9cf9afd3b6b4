#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/Random.h"

namespace {

TEST(RandomTest, FollowsStdMt19937) {
    // The standard fixes these: the first output for the default seed 5489 and the
    // 10000th (the check in [rand.predef]).
    Random random(5489);
    EXPECT_EQ(random.NextU32(), 3499211612u);
    for (int i = 2; i < 10000; ++i) random.NextU32();
    EXPECT_EQ(random.NextU32(), 4123659995u);
    EXPECT_EQ(random.Draws(), 10000u);

    // Any other seed: the same stream as the library's engine.
    Random seeded(20240611u);
    std::mt19937 reference(20240611u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(seeded.NextU32(), reference()) << "draw " << i;
}

TEST(RandomTest, SeedRestartsTheSequenceAndTheCount) {
    Random random(7);
    const std::uint32_t a = random.NextU32();
    const std::uint32_t b = random.NextU32();
    random.Seed(7);
    EXPECT_EQ(random.Draws(), 0u);
    EXPECT_EQ(random.NextU32(), a);
    EXPECT_EQ(random.NextU32(), b);
    random.Seed(8);
    EXPECT_NE(random.NextU32(), a);
}

TEST(RandomTest, RangeReachesBothEndsAndTakesOneDraw) {
    struct Case {
        float min, max;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{-3.0f, 5.0f}, Case{2.5f, 7.25f}, Case{-10.0f, -2.0f}}) {
        Random random;
        random.Script({0u, 4294967295u, 2147483648u});
        EXPECT_EQ(random.Range(c.min, c.max), c.min);
        EXPECT_EQ(random.Range(c.min, c.max), c.max);
        EXPECT_EQ(random.Range(c.min, c.max), c.min + (c.max - c.min) * 0.5f);
        EXPECT_EQ(random.Draws(), 3u);
    }
}

TEST(RandomTest, RangeIsTheFormulaOnEachRawOutput) {
    // A real (unscripted) stream: every float draw is exactly min + (max - min) * u / 4294967295.0f.
    Random random(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 1000; ++i) {
        const float u = static_cast<float>(reference()) / 4294967295.0f;
        ASSERT_EQ(random.Range(-2.0f, 3.0f), -2.0f + 5.0f * u) << "draw " << i;
    }
    for (int i = 0; i < 1000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(RandomTest, IndexIsRawModuloK) {
    struct Case {
        std::uint32_t raw;
        int k;
        int expected;
    };
    const Case cases[] = {
        {0u, 5, 0},           {4u, 5, 4},          {5u, 5, 0},       {13u, 5, 3},
        {4294967295u, 5, 0},  {4294967295u, 7, 3}, {12345u, 1, 0},   {4294967295u, 2147483647, 1},
        {99u, 0, 0},          {99u, -4, 0},
    };
    for (const Case& c : cases) {
        Random random;
        random.Script({c.raw, 17u});
        EXPECT_EQ(random.Index(c.k), c.expected) << c.raw << " mod " << c.k;
        // Also k <= 0 consumed its draw: the next one is the second scripted value.
        EXPECT_EQ(random.NextU32(), 17u) << c.raw << " mod " << c.k;
    }
}

TEST(RandomTest, ScriptedValuesComeFirstInOrderThenTheGeneratorResumes) {
    Random random(1234);
    std::mt19937 reference(1234);
    const std::uint32_t first = reference();
    EXPECT_EQ(random.NextU32(), first);

    random.Script({10u, 20u});
    random.Script(std::vector<std::uint32_t>{30u});  // appends
    EXPECT_EQ(random.NextU32(), 10u);
    EXPECT_EQ(random.Index(7), 20 % 7);
    EXPECT_EQ(random.NextU32(), 30u);
    // The generator did not advance while scripted values were served.
    EXPECT_EQ(random.NextU32(), reference());
    EXPECT_EQ(random.NextU32(), reference());
    EXPECT_EQ(random.Draws(), 6u);

    // A new script after the first ran out works the same.
    random.Script({5u});
    EXPECT_EQ(random.NextU32(), 5u);
    EXPECT_EQ(random.NextU32(), reference());
}

TEST(RandomTest, RawFor01GivesTheClosestFloatDraw) {
    for (const float f : {0.0f, 1.0f, 0.5f, 0.25f, 0.1f, 0.3333333f, 0.999f, 0.9999999f, 1e-10f, 3e-10f, 1e-30f}) {
        const std::uint32_t raw = Random::RawFor01(f);
        Random random;
        random.Script({raw});
        const float got = random.Value();
        const float err = std::fabs(got - f);
        // No neighbouring raw value does better.
        for (const std::int64_t d : {-1, 1}) {
            const std::int64_t n = static_cast<std::int64_t>(raw) + d;
            if (n < 0 || n > 4294967295LL) continue;
            const float other = static_cast<float>(static_cast<std::uint32_t>(n)) / 4294967295.0f;
            EXPECT_LE(err, std::fabs(other - f)) << "f=" << f << " raw=" << raw;
        }
        // From 2^-9 up a float has no bits below 2^-32, so it is hit exactly.
        if (f >= 1.0f / 512.0f) {
            EXPECT_EQ(got, f) << "f=" << f;
        }
    }
    EXPECT_EQ(Random::RawFor01(0.0f), 0u);
    EXPECT_EQ(Random::RawFor01(1.0f), 4294967295u);
    EXPECT_EQ(Random::RawFor01(-0.5f), 0u);
    EXPECT_EQ(Random::RawFor01(2.0f), 4294967295u);
}

}  // namespace
