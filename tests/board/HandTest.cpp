/*
 * Checks the hand that demonstrates a swipe by gliding corner to corner across a square centred on
 * its starting place. The fixture places the object, adds the picture and the hand, then runs one
 * frame so that the square exists before a direction is set. The tests then advance the clock in
 * quarter seconds and compare positions as offsets from that start.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/Hand.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-3f;
const Vector3 kStart(360.0f, 400.0f, 0.0f);

class HandTest : public ::testing::Test {
protected:
    // The position is set before the hand is added and stepped; moved later, it would no longer be
    // the centre of the square.
    HandTest() : object(engine.CreateObject("hand")) {
        object.transform().SetPosition(kStart);
        image = &object.AddComponent<Image>(Color::White(), "hand");
        hand = &object.AddComponent<Hand>();
        StepFrames(engine, 1);  // the gesture square is built around the start position
    }
    void ExpectAt(Vector3 offset, const std::string& when) const {
        const Vector3 p = object.transform().position();
        EXPECT_NEAR(p.x, kStart.x + offset.x, kEps) << when;
        EXPECT_NEAR(p.y, kStart.y + offset.y, kEps) << when;
        EXPECT_NEAR(p.z, kStart.z + offset.z, kEps) << when;
    }

    // Declared before the object reference, which the constructor initialises from it.
    Engine engine;
    GameObject& object;
    Image* image = nullptr;
    Hand* hand = nullptr;
};

// Both ends are offsets from kStart, not screen positions.
struct StrokeCase {
    SwipeDirection direction;
    Vector3 from;
    Vector3 to;
};

class HandStrokeTest : public HandTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(HandStrokeTest, CrossesTheSquareInOneSecondAndRests) {
    hand->SetDirection(GetParam().direction);
    ExpectAt(GetParam().from, "at once");
    StepFrames(engine, 2, 0.25);
    // The ends are opposite corners, so the half-way point is the centre: (100 - 100) * 0.5 = 0 on
    // both axes.
    ExpectAt((GetParam().from + GetParam().to) * 0.5f, "after 0.5 s");
    StepFrames(engine, 2, 0.25);
    ExpectAt(GetParam().to, "after 1 s");
    StepFrames(engine, 3, 0.25);
    ExpectAt(GetParam().to, "after 1.75 s");
}

INSTANTIATE_TEST_SUITE_P(Directions, HandStrokeTest,
                         ::testing::Values(StrokeCase{SwipeDirection::TOP_LEFT, {100, -100, 0}, {-100, 100, 0}},
                                           StrokeCase{SwipeDirection::BOTTOM_RIGHT, {-100, 100, 0}, {100, -100, 0}},
                                           StrokeCase{SwipeDirection::TOP_RIGHT, {-100, -100, 0}, {100, 100, 0}},
                                           StrokeCase{SwipeDirection::BOTTOM_LEFT, {100, 100, 0}, {-100, -100, 0}}));

TEST_F(HandTest, NoneReplaysThePreviousStroke) {
    hand->SetDirection(SwipeDirection::TOP_LEFT);
    // Six steps make 1.5 s, past the one-second stroke, so the hand is at rest when NONE arrives.
    StepFrames(engine, 6, 0.25);
    ExpectAt({-100, 100, 0}, "end of the stroke");
    hand->SetDirection(SwipeDirection::NONE);
    ExpectAt({100, -100, 0}, "back at its start");
    StepFrames(engine, 2, 0.25);
    ExpectAt({0, 0, 0}, "half-way again");
}

TEST_F(HandTest, EnabledShowsOrHidesThePictureOnly) {
    hand->SetEnabled(false);
    EXPECT_FALSE(image->enabled);
    EXPECT_FALSE(hand->enabled());
    // The object has to stay active: hiding works through the image alone.
    EXPECT_TRUE(object.activeSelf());
    hand->SetEnabled(true);
    EXPECT_TRUE(image->enabled);
    EXPECT_TRUE(hand->enabled());
}

}  // namespace
