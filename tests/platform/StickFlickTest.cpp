#include "platform/StickFlick.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputState.h"

namespace {
struct FlickCase {
    const char* name;
    std::vector<Vector2> path;  // the stick's positions, one after the other
    std::vector<int> flicks;    // the flicks they make, in order
};

class StickFlickTest : public ::testing::TestWithParam<FlickCase> {};

TEST_P(StickFlickTest, OnePushIntoADiagonalIsOneFlick) {
    StickFlick stick;
    std::vector<int> seen;
    for (Vector2 p : GetParam().path)
        if (std::optional<int> f = stick.Move(p)) seen.push_back(*f);
    EXPECT_EQ(seen, GetParam().flicks);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StickFlickTest,
    ::testing::Values(
        FlickCase{"eachCorner",
                  {{-0.8f, 0.8f}, {0, 0}, {0.8f, 0.8f}, {0, 0}, {-0.8f, -0.8f}, {0, 0}, {0.8f, -0.8f}, {0, 0}},
                  {KeyCode::PadTopLeft, KeyCode::PadTopRight, KeyCode::PadBottomLeft, KeyCode::PadBottomRight}},
        // Held out, wobbling, or swept round to another corner without coming back: one.
        FlickCase{"heldInACorner", {{0.7f, 0.7f}, {0.75f, 0.72f}, {0.9f, 0.6f}, {0.7f, 0.7f}}, {KeyCode::PadTopRight}},
        FlickCase{"sweptToAnotherCorner", {{0.7f, 0.7f}, {0.9f, 0.0f}, {0.7f, -0.7f}}, {KeyCode::PadTopRight}},
        // Coming back only part of the way does not re-arm; near the middle does.
        FlickCase{"halfWayBack", {{0.7f, 0.7f}, {0.3f, 0.3f}, {0.7f, 0.7f}, {0.1f, 0.1f}, {0.7f, 0.7f}},
                  {KeyCode::PadTopRight, KeyCode::PadTopRight}},
        // Straight up or sideways is no swipe, however far; too small a push is none either.
        FlickCase{"straightPushes", {{0.0f, 1.0f}, {0, 0}, {-1.0f, 0.1f}, {0, 0}, {0.3f, 0.3f}}, {}},
        FlickCase{"straightThenIntoTheDiagonal", {{0.0f, 1.0f}, {-0.6f, 0.8f}}, {KeyCode::PadTopLeft}},
        // The D-pad read as a stick: both directions held is the corner.
        FlickCase{"dpadCorner", {{0.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 0.0f}, {0, 0}}, {KeyCode::PadTopLeft}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
