#include "devices/gl/Mipmaps.h"

#include <gtest/gtest.h>

namespace {
// A picture whose red channel is `values` row by row, the other channels fixed.
std::vector<std::uint8_t> Reds(const std::vector<int>& values) {
    std::vector<std::uint8_t> rgba;
    for (int v : values) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(v), 10, 200, 255});
    return rgba;
}
}  // namespace

TEST(MipmapsTest, EachPixelIsTheRoundedAverageOfTheBlockItCovers) {
    struct Case {
        int w, h;
        std::vector<int> reds;
        int wantW, wantH;
        std::vector<int> wantReds;
    } cases[] = {
        {4, 2, {0, 10, 100, 101, 20, 30, 200, 200}, 2, 1, {15, 150}},
        {3, 3, {9, 9, 9, 9, 0, 9, 9, 9, 9}, 1, 1, {8}},       // an odd size: one block takes the rest
        {1, 5, {10, 20, 30, 40, 50}, 1, 2, {15, 40}},          // a side of 1 stays 1
        {2, 2, {255, 255, 255, 254}, 1, 1, {255}},             // rounds to nearest, no overflow
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> in = Reds(c.reds);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> out = Mipmaps::Halve(in.data(), c.w, c.h, w, h);
        ASSERT_EQ(w, c.wantW) << c.w << "x" << c.h;
        ASSERT_EQ(h, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(out, Reds(c.wantReds)) << c.w << "x" << c.h;
    }
}
