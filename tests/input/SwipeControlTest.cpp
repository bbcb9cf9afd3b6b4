/*
 * Drives a SwipeControl in two ways and compares the exact log of the events it raises. Drag calls
 * the drag handlers directly, which isolates the recognition of a swipe from accumulated movement;
 * Frame runs whole engine frames on device input, which covers keys, touches, the mouse button and
 * the pointer dispatch. All three events write into one list, so the tests check their order as
 * well as their number. A test that expects events has to switch the component on first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/SwipeControl.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {

using Events = std::vector<std::string>;

// A swipe detector whose three events are written into one log, in raising order.
class SwipeControlTest : public ::testing::Test {
protected:
    SwipeControlTest() : object(engine.CreateObject("swipe")), swipe(object.AddComponent<SwipeControl>()) {
        listening.push_back(swipe.onSwipeBegin.Bind([this] { events.push_back("begin"); }));
        listening.push_back(
            swipe.onSwipe.Bind([this](SwipeDirection d) { events.push_back(std::string(SwipeDirectionName(d))); }));
        listening.push_back(swipe.onSwipeEnd.Bind([this] { events.push_back("end"); }));
    }

    // One frame with the given device input.
    void Frame(const std::function<void(InputState&)>& feed = {}) {
        // The feed runs between BeginFrame and engine.Frame, so its input belongs to the frame
        // about to be processed.
        engine.input().BeginFrame();
        if (feed) feed(engine.input());
        engine.Frame(1.0 / 60.0);
    }

    // Each entry in moves is the movement since the last notification, not a position, and the
    // component adds them up. The closing notification carries no movement, so it cannot complete
    // a swipe by itself.
    void Drag(Vector2 first, const std::vector<Vector2>& moves) {
        swipe.OnBeginDrag(PointerEventData{0, {}, first, first});
        for (Vector2 m : moves) swipe.OnDrag(PointerEventData{0, {}, m, m});
        swipe.OnEndDrag(PointerEventData{0, {}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    }

    Engine engine;
    GameObject& object;
    SwipeControl& swipe;
    Events events;
    // Declared last and so destroyed first: the subscriptions go while the log, the component and
    // the engine still exist.
    std::vector<Subscription> listening;
};

// One drag and the whole log it must leave. An empty expected list means that no event at all may
// be raised.
struct DragCase {
    const char* name;
    Vector2 begin;               // movement carried by the drag-begin notification
    std::vector<Vector2> moves;  // the drag notifications that follow
    Events expected;
};

class SwipeDragTest : public SwipeControlTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SwipeDragTest, RecognisesOneSwipePerDrag) {
    swipe.enable = true;
    Drag(GetParam().begin, GetParam().moves);
    // The cases list directions only, so this also proves that the drag handlers raise neither
    // begin nor end; those come from presses.
    EXPECT_EQ(events, GetParam().expected);
}

// A swipe needs 100 on one axis, taken singly: {99, 99} is not enough, though its length is about
// 140, and one more pixel on either axis is. The signs of both sums then pick the corner, so a sum
// of zero on x or y gives no direction yet. In HorizontalWaitsForAnyY the sums reach {450, 0}
// without a swipe, {450, -1} gives BOTTOM_RIGHT, and the later 500 up finds the drag spent.
// AccumulatedBackBelowThreshold goes {90, 90}, {10, 90}, {10, 1} and never gets there.
INSTANTIATE_TEST_SUITE_P(
    Drags, SwipeDragTest,
    ::testing::Values(
        DragCase{"BelowThresholdOnBothAxes", {0, 0}, {{99, 99}}, {}},
        DragCase{"OneMorePixelRight", {0, 0}, {{99, 99}, {1, 0}}, {"TOP_RIGHT"}},
        DragCase{"OneMorePixelUp", {0, 0}, {{99, 99}, {0, 1}}, {"TOP_RIGHT"}},
        DragCase{"ExactlyThresholdLeftAndDown", {0, 0}, {{-100, -1}}, {"BOTTOM_LEFT"}},
        DragCase{"LongRightSlightlyUp", {0, 0}, {{150, 1}}, {"TOP_RIGHT"}},
        DragCase{"LongRightSlightlyDown", {0, 0}, {{150, -1}}, {"BOTTOM_RIGHT"}},
        DragCase{"SlightlyLeftLongUp", {0, 0}, {{-1, 150}}, {"TOP_LEFT"}},
        DragCase{"SignsNotTheLongerAxis", {0, 0}, {{-3, -400}}, {"BOTTOM_LEFT"}},
        DragCase{"HorizontalWaitsForAnyY", {0, 0}, {{150, 0}, {300, 0}, {0, -1}, {0, 500}}, {"BOTTOM_RIGHT"}},
        DragCase{"VerticalNeverSwipes", {0, 0}, {{0, 200}, {0, 300}}, {}},
        DragCase{"BeginMovementCounts", {60, 60}, {{40, 1}}, {"TOP_RIGHT"}},
        DragCase{"SpentDragIgnoresReversal", {0, 0}, {{150, 1}, {-400, -400}, {-400, 400}}, {"TOP_RIGHT"}},
        DragCase{"AccumulatedBackBelowThreshold", {0, 0}, {{90, 90}, {-80, 0}, {0, -89}}, {}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(SwipeControlTest, DragBegunSwitchedOffStaysInertUntilTheNextBegin) {
    swipe.OnBeginDrag(PointerEventData{0, {}, {0, 0}, {0, 0}});
    swipe.enable = true;
    // 200 on both axes would be plenty, but the drag began while the component was off, and
    // switching it on midway does not arm it.
    swipe.OnDrag(PointerEventData{0, {}, {200, 200}, {200, 200}});
    EXPECT_TRUE(events.empty());
    Drag({0, 0}, {{-120, 5}});
    EXPECT_EQ(events, (Events{"TOP_LEFT"}));
}

TEST_F(SwipeControlTest, NewDragBeginRestartsTheAccumulatorAndRearms) {
    swipe.enable = true;
    // This drag spends its one swipe, so what follows also shows that a new begin arms the
    // component again.
    Drag({0, 0}, {{150, 1}});
    // A second finger's begin in the middle of a drag: the 90 already travelled is forgotten.
    swipe.OnBeginDrag(PointerEventData{1, {}, {0, 0}, {0, 0}});
    swipe.OnDrag(PointerEventData{1, {}, {90, 90}, {90, 90}});
    swipe.OnBeginDrag(PointerEventData{2, {}, {0, 0}, {0, 0}});
    // Had the 90 been kept, the sums would be 110 here and a second swipe would appear in the log.
    swipe.OnDrag(PointerEventData{2, {}, {20, 20}, {20, 20}});
    EXPECT_EQ(events, (Events{"TOP_RIGHT"}));
    // The sums go from {20, 20} to {-180, 20}: far enough on x, with the y sign still up from the
    // earlier move.
    swipe.OnDrag(PointerEventData{2, {}, {-200, 0}, {-200, 0}});
    EXPECT_EQ(events, (Events{"TOP_RIGHT", "TOP_LEFT"}));
}

TEST_F(SwipeControlTest, KeysSwipeInFixedOrderWithoutBeginOrEnd) {
    swipe.enable = true;
    Frame([](InputState& in) {
        in.PressKey(KeyCode::D);
        in.PressKey(KeyCode::W);
    });
    EXPECT_EQ(events, (Events{"TOP_LEFT", "TOP_RIGHT"}));
    events.clear();
    Frame([](InputState& in) {
        // Pressed in a mixed order on purpose: the log must follow the component's own order, not
        // that of the presses.
        for (int k : {KeyCode::S, KeyCode::A, KeyCode::D, KeyCode::W}) in.PressKey(k);
    });
    EXPECT_EQ(events, (Events{"TOP_LEFT", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_RIGHT"}));
    events.clear();
    // Other keys mean nothing.
    Frame([](InputState& in) { in.PressKey(KeyCode::Up); });
    EXPECT_TRUE(events.empty());
}

// The input of a single frame and the log it must leave.
struct PressCase {
    const char* name;
    std::function<void(InputState&)> feed;
    Events expected;
};

class SwipePressTest : public SwipeControlTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(SwipePressTest, FirstTouchAndPrimaryButtonReportPressAndRelease) {
    swipe.enable = true;
    Frame(GetParam().feed);
    EXPECT_EQ(events, GetParam().expected);
}

// A cancelled touch counts as a release, so a listener that saw the begin also gets its end. Touch
// and mouse are reported separately, which is why pressing both in one frame logs begin twice.
INSTANTIATE_TEST_SUITE_P(
    Presses, SwipePressTest,
    ::testing::Values(
        PressCase{"TouchBegan", [](InputState& in) { in.SetTouch(0, TouchPhase::Began, {10, 10}); }, {"begin"}},
        PressCase{"TouchMoved", [](InputState& in) { in.SetTouch(0, TouchPhase::Moved, {10, 10}); }, {}},
        PressCase{"TouchStationary", [](InputState& in) { in.SetTouch(0, TouchPhase::Stationary, {10, 10}); }, {}},
        PressCase{"TouchEnded", [](InputState& in) { in.SetTouch(0, TouchPhase::Ended, {10, 10}); }, {"end"}},
        PressCase{"TouchCanceled", [](InputState& in) { in.SetTouch(0, TouchPhase::Canceled, {10, 10}); }, {"end"}},
        PressCase{"OnlyTheFirstTouchCounts",
                  [](InputState& in) {
                      // The first touch is held still, so a begin in the log could only come from
                      // the second finger.
                      in.SetTouch(0, TouchPhase::Stationary, {10, 10});
                      in.SetTouch(1, TouchPhase::Began, {50, 50});
                  },
                  {}},
        PressCase{"MouseDown", [](InputState& in) { in.MouseButton(true); }, {"begin"}},
        PressCase{"MouseUp", [](InputState& in) { in.MouseButton(false); }, {"end"}},
        PressCase{"TouchAndMouseTogether",
                  [](InputState& in) {
                      in.SetTouch(0, TouchPhase::Began, {10, 10});
                      in.MouseButton(true);
                  },
                  {"begin", "begin"}},
        PressCase{"PressesBeforeKeys",
                  [](InputState& in) {
                      // Fed as key, button, touch but logged as touch, button, key: the order is
                      // the component's, whatever order the input arrived in.
                      in.PressKey(KeyCode::S);
                      in.MouseButton(false);
                      in.SetTouch(0, TouchPhase::Began, {10, 10});
                  },
                  {"begin", "end", "BOTTOM_RIGHT"}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// enable is never set here, so the test also relies on the component being off by default.
TEST_F(SwipeControlTest, SwitchedOffReportsNothing) {
    Frame([](InputState& in) {
        in.SetTouch(0, TouchPhase::Began, {10, 10});
        in.MouseButton(true);
        in.PressKey(KeyCode::W);
        in.PressKey(KeyCode::S);
    });
    Frame([](InputState& in) {
        in.SetTouch(0, TouchPhase::Ended, {10, 10});
        in.MouseButton(false);
    });
    Drag({0, 0}, {{300, 300}});
    EXPECT_TRUE(events.empty());
}

TEST_F(SwipeControlTest, MouseDragOverItsAreaSwipesOnceThroughThePointerDispatch) {
    // The area lets the object receive drags from pointer samples; here no handler is called by
    // hand.
    object.AddComponent<DragArea>();
    swipe.enable = true;
    using Kind = PointerSample::Kind;
    auto sample = [](Kind kind, Vector2 pixels) { return PointerSample{kind, -1, pixels, pixels * 2.0f}; };
    Frame([&](InputState& in) {
        in.MouseButton(true);
        in.AddPointerSample(sample(Kind::Down, {300, 300}));
    });
    // Six moves of 30 px lead from {300, 300} to {120, 480}, 180 on each axis and well past the
    // 100 needed. The button is released at that same point.
    for (int i = 1; i <= 6; ++i)  // up and to the left, 30 px a frame
        Frame([&](InputState& in) { in.AddPointerSample(sample(Kind::Move, {300.0f - 30.0f * i, 300.0f + 30.0f * i})); });
    Frame([&](InputState& in) {
        in.MouseButton(false);
        in.AddPointerSample(sample(Kind::Up, {120, 480}));
    });
    // begin and end come from the mouse button, the swipe from the dispatched drag, and the drag's
    // remaining moves add no second one.
    EXPECT_EQ(events, (Events{"begin", "TOP_LEFT", "end"}));
}

}  // namespace
