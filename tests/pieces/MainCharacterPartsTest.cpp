/*
 * Checks how the body and head of a playing piece squash, spring back, turn and sway in answer to
 * swipes. The fixture builds both parts under one root and runs a frame, in which each part
 * records its resting pose and derives the squashed one. Cases then send swipe calls straight to
 * the parts, step the clock, and compare transforms with the recorded poses. The sway cases rely
 * on the game time that this first frame has already used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pieces/MainCharacterBody.h"
#include "pieces/MainCharacterHead.h"
#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-3f;

// The piece's root at the origin with unit scale, a body and a head below it.
class MainCharacterPartsTest : public ::testing::Test {
protected:
    // Each part is placed and scaled before its component is added, and the frame at the end lets
    // the components read those values as their resting pose. Moving a part after that frame would
    // leave the recorded poses stale.
    MainCharacterPartsTest() : root(engine.CreateObject("piece")) {
        GameObject& b = engine.CreateObject("body", &root);
        b.transform().SetLocalPosition(Vector3(0, 0.5f, 0));
        b.transform().SetLocalScale(Vector3(0.8f, 1.0f, 0.8f));
        body = &b.AddComponent<MainCharacterBody>();
        GameObject& h = engine.CreateObject("head", &root);
        h.transform().SetLocalPosition(Vector3(0, 1.2f, 0));
        h.transform().SetLocalScale(Vector3(0.6f, 0.5f, 0.6f));
        h.transform().SetEulerAngles(Vector3(0, 45, 0));
        head = &h.AddComponent<MainCharacterHead>();
        StepFrames(engine, 1);
    }
    void Settle() { StepFrames(engine, 20); }  // longer than the 0.15 s pose tweens

    Engine engine;
    GameObject& root;
    MainCharacterBody* body = nullptr;
    MainCharacterHead* head = nullptr;
};

TEST_F(MainCharacterPartsTest, StartTakesRestingAndSquashedPoses) {
    EXPECT_EQ(body->scaleUp, Vector3(0.8f, 1.0f, 0.8f));
    // Both parts squash to four fifths of their height: the body from 1.0 to 0.8, the head from
    // 0.5 to 0.4. Both also sink by the same 0.2, which keeps the head seated on the body.
    EXPECT_NEAR(body->scaleDown.y, 0.8f, kEps);
    EXPECT_NEAR(body->posUp.y, 0.5f, kEps);
    EXPECT_NEAR(body->posDown.y, 0.3f, kEps);  // lowered by the height lost
    EXPECT_NEAR(head->scaleDown.y, 0.4f, kEps);
    EXPECT_NEAR(head->posUp.y, 1.2f, kEps);
    EXPECT_NEAR(head->posDown.y, 1.0f, kEps);  // twice as far: it rides on the body
    EXPECT_NEAR(head->eulerAngles.y, 45.0f, kEps);
    EXPECT_FALSE(body->swiping);
    EXPECT_FALSE(head->swiping);
}

enum class Call { Begin, Swipe, End };

// The calls are replayed in order on both parts, and squashed states the pose in which they must
// come to rest.
struct PoseCase {
    const char* name;
    std::vector<Call> calls;
    bool squashed;
};

class PartPoseTest : public MainCharacterPartsTest, public ::testing::WithParamInterface<PoseCase> {};

void ExpectPose(const GameObject& part, Vector3 scale, float y, const std::string& who) {
    const Vector3 s = part.transform().localScale();
    EXPECT_NEAR(s.x, scale.x, kEps) << who;
    EXPECT_NEAR(s.y, scale.y, kEps) << who;
    EXPECT_NEAR(part.transform().localPosition().y, y, kEps) << who;
}

TEST_P(PartPoseTest, SquashAtBeginSpringBackAtSwipeOrEnd) {
    for (Call c : GetParam().calls) {
        switch (c) {
            case Call::Begin:
                body->OnSwipeBegin();
                head->OnSwipeBegin();
                break;
            case Call::Swipe:
                body->OnSwipe(SwipeDirection::TOP_RIGHT);
                head->OnSwipe(SwipeDirection::TOP_RIGHT);
                break;
            case Call::End:
                body->OnSwipeEnd();
                head->OnSwipeEnd();
                break;
        }
        // Two frames are about 0.033 s, shorter than a pose tween, so the next call arrives while
        // the parts are still moving. The final pose must follow from the last effective call, not
        // from where the tween was interrupted.
        StepFrames(engine, 2);
    }
    Settle();
    const bool down = GetParam().squashed;
    EXPECT_EQ(body->swiping, down);
    EXPECT_EQ(head->swiping, down);
    ExpectPose(body->gameObject(), down ? body->scaleDown : body->scaleUp, down ? 0.3f : 0.5f, "body");
    ExpectPose(head->gameObject(), down ? head->scaleDown : head->scaleUp, down ? 1.0f : 1.2f, "head");
}

// BeginTwice guards against squashing the squashed pose again: the body must end at 0.8, not at
// 0.8 x 0.8 = 0.64. In BeginSwipeEnd the swipe has already released the parts, so the later end
// must leave them resting.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PartPoseTest,
    ::testing::Values(PoseCase{"Begin", {Call::Begin}, true}, PoseCase{"BeginTwice", {Call::Begin, Call::Begin}, true},
                      PoseCase{"BeginSwipe", {Call::Begin, Call::Swipe}, false},
                      PoseCase{"BeginEnd", {Call::Begin, Call::End}, false},
                      PoseCase{"BeginSwipeEnd", {Call::Begin, Call::Swipe, Call::End}, false},
                      PoseCase{"SwipeAlone", {Call::Swipe}, false}, PoseCase{"EndAlone", {Call::End}, false},
                      PoseCase{"SwipeThenBegin", {Call::Swipe, Call::Begin}, true}),
    [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

TEST_F(MainCharacterPartsTest, SwipeWithoutBeginNeitherMovesNorTurns) {
    body->OnSwipe(SwipeDirection::BOTTOM_LEFT);
    head->OnSwipe(SwipeDirection::BOTTOM_LEFT);
    // Counting tweens catches a needless animation back to the resting pose, which the transform
    // alone would not reveal.
    EXPECT_EQ(engine.tweens().Count(body->gameObject()), 0u);
    EXPECT_EQ(engine.tweens().Count(head->gameObject()), 0u);
    EXPECT_NEAR(head->eulerAngles.y, 45.0f, kEps);
}

struct HeadingCase {
    SwipeDirection direction;
    Vector3 heading;
};

class HeadingTest : public MainCharacterPartsTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(HeadingTest, RecognisedSwipeTurnsTheHead) {
    head->OnSwipeBegin();
    head->OnSwipe(GetParam().direction);
    // Read without stepping a frame: the heading field changes inside OnSwipe itself, not when the
    // head next moves.
    EXPECT_EQ(head->eulerAngles, GetParam().heading);
}

// NONE keeps the 45 degrees that the fixture gave the head, so that row shows that a swipe without
// direction does not reset the heading.
INSTANTIATE_TEST_SUITE_P(Directions, HeadingTest,
                         ::testing::Values(HeadingCase{SwipeDirection::TOP_LEFT, {0, 0, 0}},
                                           HeadingCase{SwipeDirection::BOTTOM_RIGHT, {0, -180, 0}},
                                           HeadingCase{SwipeDirection::TOP_RIGHT, {0, 90, 0}},
                                           HeadingCase{SwipeDirection::BOTTOM_LEFT, {0, -90, 0}},
                                           HeadingCase{SwipeDirection::NONE, {0, 45, 0}}));

TEST_F(MainCharacterPartsTest, ScriptedSwipeLeavesTheHeadRestingWithTheNewHeading) {
    // Unlike OnSwipe, Swipe needs no OnSwipeBegin before it: the heading changes although the head
    // was not squashed.
    head->Swipe(SwipeDirection::TOP_RIGHT);
    EXPECT_FALSE(head->swiping);
    EXPECT_EQ(head->eulerAngles, Vector3(0, 90, 0));
    Settle();
    ExpectPose(head->gameObject(), head->scaleUp, 1.2f, "head");
}

// Folds the angle into (-180, 180] so that it can be compared with negative headings: 340 becomes
// -20 and 250 becomes -110.
float Yaw(const MainCharacterHead& head) {
    const float y = head.transform().eulerAngles().y;  // [0, 360)
    return y > 180.0f ? y - 360.0f : y;
}

struct SwayCase {
    SwipeDirection direction;
    // Twenty degrees below the heading: 90 - 20 = 70 for TOP_RIGHT, -90 - 20 = -110 for
    // BOTTOM_LEFT.
    float low;  // yaw at the start of the 4 s cycle
};

class SwayTest : public MainCharacterPartsTest, public ::testing::WithParamInterface<SwayCase> {};

TEST_P(SwayTest, SwingsFortyDegreesAroundTheHeadingEveryFourSeconds) {
    head->Swipe(GetParam().direction);
    const float low = GetParam().low;
    // The fixture's frame already used 1/60 s, which is subtracted here to land on 1.0 exactly.
    // For TOP_RIGHT the samples then read 90, 110, 90 and 70. With frames this long, the yaw has
    // to follow from the game time and not from the number of frames.
    StepFrames(engine, 1, 1.0 - 1.0 / 60.0);  // game time 1.0: passing the heading
    EXPECT_NEAR(Yaw(*head), low + 20.0f, kEps);
    StepFrames(engine, 1, 1.0);  // 2.0: the far side
    EXPECT_NEAR(Yaw(*head), low + 40.0f, kEps);
    StepFrames(engine, 1, 1.0);  // 3.0: on the way back
    EXPECT_NEAR(Yaw(*head), low + 20.0f, kEps);
    StepFrames(engine, 1, 1.0);  // 4.0: back to the near side
    EXPECT_NEAR(Yaw(*head), low, kEps);
    // Two seconds into the second cycle, reached in a single frame that skips the pass at 5.0.
    StepFrames(engine, 1, 2.0);  // 6.0
    EXPECT_NEAR(Yaw(*head), low + 40.0f, kEps);
}

INSTANTIATE_TEST_SUITE_P(Headings, SwayTest,
                         ::testing::Values(SwayCase{SwipeDirection::TOP_RIGHT, 70.0f},
                                           SwayCase{SwipeDirection::BOTTOM_LEFT, -110.0f},
                                           SwayCase{SwipeDirection::TOP_LEFT, -20.0f}));

}  // namespace
