#include "devices/gl/AtlasPacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
bool Overlap(const AtlasPacker::Slot& a, const AtlasPacker::Slot& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
}  // namespace

TEST(AtlasPackerTest, SlotsStayInsideAndNeverOverlapUntilItIsFull) {
    AtlasPacker packer(64, 64);
    std::vector<AtlasPacker::Slot> given;
    // Lines of a few heights, as texts of a few sizes come; the last ones no longer fit.
    const int sizes[][2] = {{30, 10}, {20, 12}, {40, 10}, {10, 30}, {33, 11}, {64, 9}, {25, 20}, {50, 25}, {20, 20}};
    int refused = 0;
    for (int round = 0; round < 4; ++round)
        for (const auto& s : sizes) {
            const auto slot = packer.Place(s[0], s[1]);
            if (!slot) {
                ++refused;
                continue;
            }
            EXPECT_GE(slot->width, s[0]);
            EXPECT_GE(slot->height, s[1]);
            EXPECT_GE(slot->x, 0);
            EXPECT_GE(slot->y, 0);
            EXPECT_LE(slot->x + slot->width, 64);
            EXPECT_LE(slot->y + slot->height, 64);
            for (const auto& other : given) EXPECT_FALSE(Overlap(*slot, other)) << slot->x << "," << slot->y;
            given.push_back(*slot);
        }
    EXPECT_GT(refused, 0);
    EXPECT_FALSE(packer.Place(65, 1));  // wider than the texture
    EXPECT_FALSE(packer.Place(0, 5));
}

TEST(AtlasPackerTest, AReleasedSlotIsTakenAgainAndResetEmptiesIt) {
    AtlasPacker packer(32, 16);
    const auto a = packer.Place(32, 8);
    const auto b = packer.Place(32, 8);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(packer.Place(10, 8));  // full
    // A score's next picture, a little narrower: it lands where the last one was.
    packer.Release(*a);
    const auto again = packer.Place(28, 7);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, a->x);
    EXPECT_EQ(again->y, a->y);
    // A freed slot much taller than the picture is not wasted on it.
    packer.Release(*again);
    EXPECT_FALSE(packer.Place(10, 3));
    packer.Reset();
    const auto fresh = packer.Place(32, 16);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->y, 0);
}
