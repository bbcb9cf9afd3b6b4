/*
 * Checks how frame times and per-frame allocation counts added one at a time become a median, a
 * 99th percentile, averages and one line of JSON. The percentile cases run from a table through
 * one parameterised test; the others cover the empty state, the exact output text and a buffer
 * smaller than the run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/FrameStats.h"

namespace {

struct PercentileCase {
    std::vector<double> samples;  // in the order added
    double median;
    double p99;
};

class FrameStatsPercentileTest : public ::testing::TestWithParam<PercentileCase> {};

// Nearest rank picks a real sample: sort, then take the one at rank ceil(p * n). For 101 samples
// the median is rank ceil(50.5) = 51 and the 99th percentile is rank ceil(99.99) = 100.
TEST_P(FrameStatsPercentileTest, NearestRank) {
    FrameStats stats;
    for (double s : GetParam().samples) stats.Add(s, 0);
    EXPECT_EQ(stats.Count(), GetParam().samples.size());
    EXPECT_DOUBLE_EQ(stats.MedianMicros(), GetParam().median);
    EXPECT_DOUBLE_EQ(stats.P99Micros(), GetParam().p99);
}

std::vector<double> Scrambled(int n) {
    // 1..n in a fixed non-sorted order (37 is coprime with the sizes used).
    std::vector<double> v;
    // Since 37 shares no factor with n, i * 37 % n hits every remainder once, so no value repeats
    // or is missing. For n = 100 it starts 1, 38, 75, 12.
    for (int i = 0; i < n; ++i) v.push_back(static_cast<double>((i * 37) % n + 1));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameStatsPercentileTest,
    ::testing::Values(PercentileCase{{5}, 5, 5}, PercentileCase{{3, 1, 2}, 2, 3},
                      PercentileCase{{4, 1, 3, 2}, 2, 4},  // rank 2, not a mean
                      PercentileCase{{7, 7, 1, 7}, 7, 7}, PercentileCase{Scrambled(100), 50, 99},
                      PercentileCase{Scrambled(101), 51, 100},
                      PercentileCase{Scrambled(200), 100, 198},
                      PercentileCase{Scrambled(1000), 500, 990}));

TEST(FrameStatsTest, EmptyStatsAreZero) {
    const FrameStats stats;
    EXPECT_EQ(stats.Count(), 0u);
    // Exact zeros matter: dividing by a count of zero would give NaN, which compares unequal to
    // everything.
    EXPECT_EQ(stats.MedianMicros(), 0.0);
    EXPECT_EQ(stats.P99Micros(), 0.0);
    EXPECT_EQ(stats.AllocationsPerFrame(), 0.0);
    EXPECT_EQ(stats.JsonLine(),
              "{\"frames\":0,\"frame_us_median\":0.00,\"frame_us_p99\":0.00,"
              "\"heap_allocs_per_frame\":0.00,\"frames_without_alloc_pct\":0.00}");
}

TEST(FrameStatsTest, JsonLineRoundsToHundredthsAndKeepsExtrasInOrder) {
    FrameStats stats;
    stats.Add(1000.004, 0);
    // The median 1500.125 is exact in binary, so it is a true tie and must round up to 1500.13;
    // rounding half to even would print 1500.12. The extra of -0.001 must lose its sign as well as
    // its digits.
    stats.Add(2000.5, 1);
    stats.Add(1500.125, 1);
    EXPECT_NEAR(stats.AllocationsPerFrame(), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(stats.JsonLine({{"seconds", 10}, {"fps", 59.996}, {"drift \"s\"", -0.001}}),
              "{\"frames\":3,\"frame_us_median\":1500.13,\"frame_us_p99\":2000.50,"
              "\"heap_allocs_per_frame\":0.67,\"frames_without_alloc_pct\":33.33,\"seconds\":10.00,\"fps\":60.00,"
              "\"drift \\\"s\\\"\":0.00}");
}

TEST(FrameStatsTest, FullBufferKeepsTheLatestFramesButCountsAll) {
    // Room for four samples: the percentiles see only 4, 1, 3 and 2, while the count and both
    // allocation figures cover all ten frames.
    FrameStats stats(4);
    for (int i = 0; i < 6; ++i) stats.Add(1000, 10);  // slow start-up frames, pushed out
    for (double t : {4.0, 1.0, 3.0, 2.0}) stats.Add(t, 0);
    EXPECT_EQ(stats.Count(), 10u);
    EXPECT_DOUBLE_EQ(stats.MedianMicros(), 2);
    EXPECT_DOUBLE_EQ(stats.P99Micros(), 4);
    EXPECT_DOUBLE_EQ(stats.AllocationsPerFrame(), 6.0);  // 60 over 10 frames
    EXPECT_DOUBLE_EQ(stats.FramesWithoutAllocPercent(), 40.0);  // every frame counts, not just the kept ones
}

}  // namespace
