/*
 * Feeds scripted pointer samples through a real Engine and checks which objects hear drags,
 * clicks, presses and hovers. Each test builds drag areas and buttons, then calls Frame, which
 * queues the samples and runs one engine frame. Recorders and click callbacks append to one shared
 * log, so the expected log fixes the order and the absence of notifications as well as their
 * content. Logged numbers are in window pixels, half the canvas values given to At.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "platform/PointerDispatch.h"
#include "platform/TweenRunner.h"
#include "platform/UIRect.h"

namespace {

using Kind = PointerSample::Kind;
using Log = std::vector<std::string>;

// The window is half the canvas (360 × 640 pixels), so pixels and canvas units differ.
PointerSample At(Kind kind, Vector2 canvas, int id = 0) { return {kind, id, canvas * 0.5f, canvas}; }

// Logs the drag notifications it gets, as "name:begin dx,dy @x,y", into a log that outlives it.
class DragRecorder : public Component {
public:
    DragRecorder(std::vector<std::string>& log, std::string name) : log_(&log), name_(std::move(name)) {}
    // The copy keeps the same log pointer and name, so a cloned recorder would write into the same
    // log, indistinguishable from its source.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DragRecorder>(*this); }
    void OnBeginDrag(const PointerEventData& d) override { Record("begin", d); }
    void OnDrag(const PointerEventData& d) override { Record("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Record("end", d); }

private:
    // Casting to int drops the fraction, so expected entries hold whole pixels. The pointer id is
    // appended only when it isn't 0: finger 3 moving to canvas 140,140 gives "@70,70 #3".
    void Record(const char* what, const PointerEventData& d) {
        auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
        log_->push_back(name_ + ":" + what + " " + n(d.delta.x) + "," + n(d.delta.y) + " @" + n(d.position.x) + "," +
                        n(d.position.y) + (d.pointerId != 0 ? " #" + std::to_string(d.pointerId) : ""));
    }
    std::vector<std::string>* log_;
    std::string name_;
};

class PointerDispatchTest : public ::testing::Test {
protected:
    // The input frame has to be opened before samples are added, and the engine runs last so that
    // it sees them in this same frame. Calling it without samples lets a sixtieth of a second pass
    // with the pointers unchanged.
    void Frame(const std::vector<PointerSample>& samples = {}) {
        engine.input().BeginFrame();
        for (const PointerSample& s : samples) engine.input().AddPointerSample(s);
        engine.Frame(1.0 / 60.0);
    }
    void Tap(Vector2 canvas, int id = 0) { Frame({At(Kind::Down, canvas, id), At(Kind::Up, canvas, id)}); }

    // Without a rect, the centre, size and order are ignored and the area stands for the whole
    // canvas.
    GameObject& MakeArea(const std::string& name, bool withRect = false, Vector2 center = {}, Vector2 size = {},
                         int order = 0) {
        GameObject& o = engine.CreateObject(name);
        if (withRect) {
            o.transform().SetPosition({center.x, center.y, 0.0f});
            o.AddComponent<UIRect>(size, order);
        }
        o.AddComponent<DragArea>();
        o.AddComponent<DragRecorder>(log, name);
        return o;
    }
    // The button carries a recorder too, so a drag notification delivered to it by mistake would
    // appear in the log next to its clicks.
    Button& MakeButton(const std::string& name, Vector2 center, Vector2 size = {200.0f, 100.0f}, int order = 0) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition({center.x, center.y, 0.0f});
        o.AddComponent<UIRect>(size, order);
        Button& b = o.AddComponent<Button>();
        o.AddComponent<DragRecorder>(log, name);
        listening.push_back(b.onClick.Bind([this, name] { log.push_back(name + ":click"); }));
        return b;
    }

    Engine engine;
    std::vector<std::string> log;
    // Holds the handles from Bind for as long as the test runs. Being declared last, they are
    // destroyed first, before the engine and the log that the callbacks write to.
    std::vector<Subscription> listening;
};

TEST_F(PointerDispatchTest, DragOverAreaBeginsPastThresholdAndEndsWithoutClick) {
    GameObject& board = MakeArea("board");
    board.AddComponent<DragRecorder>(log, "board2");  // every component hears it
    MakeButton("menu", {200.0f, 400.0f});
    Frame({At(Kind::Down, {100, 100})});     // pixels 50,50
    Frame({At(Kind::Move, {110, 100})});     // 5 px away: not yet
    EXPECT_TRUE(log.empty());
    Frame({At(Kind::Move, {120, 106})});     // 10.4 px away: begins with this sample's delta
    // Two moves in one frame are reported one by one and not merged: the first gives a delta of
    // 10,0 and the second 30,147.
    Frame({At(Kind::Move, {140, 106}), At(Kind::Move, {200, 400})});
    Frame({At(Kind::Up, {200, 400})});       // released over the button
    // Both recorders on the object hear a notification before the next one goes out, in the order
    // they were added. No "menu:click" appears, because a button needs the press as well as the
    // release.
    EXPECT_EQ(log, (Log{"board:begin 5,3 @60,53", "board2:begin 5,3 @60,53", "board:drag 10,0 @70,53",
                        "board2:drag 10,0 @70,53", "board:drag 30,147 @100,200", "board2:drag 30,147 @100,200",
                        "board:end 0,0 @100,200", "board2:end 0,0 @100,200"}));
    EXPECT_FALSE(engine.pointer().IsHeld(0));
}

struct ThresholdCase {
    const char* name;
    float threshold;  // pixels
    Vector2 move;     // canvas units from the press
    bool begins;
};

class PointerThresholdTest : public PointerDispatchTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(PointerThresholdTest, MeasuredInPixelsFromThePress) {
    const ThresholdCase& c = GetParam();
    // Set before the press, since the default would otherwise decide the outcome of the cases.
    engine.pointer().dragThreshold = c.threshold;
    MakeArea("board");
    const Vector2 press{300.0f, 300.0f};
    Frame({At(Kind::Down, press)});
    // Two steps, so the distance is from the press and not from the last sample.
    Frame({At(Kind::Move, press + c.move * 0.5f)});
    Frame({At(Kind::Move, press + c.move)});
    EXPECT_EQ(engine.pointer().IsDragging(0), c.begins);
    EXPECT_EQ(!log.empty(), c.begins);
}

// Moves are halved into pixels before they are compared. 16 canvas units make exactly 8 pixels,
// and reaching the threshold is enough. The diagonal 12,-12 is 6,-6 pixels, about 8.49 long, so it
// begins although neither axis reaches 8; 11,11 comes to about 7.78 and does not.
INSTANTIATE_TEST_SUITE_P(Table, PointerThresholdTest,
                         ::testing::Values(ThresholdCase{"exactlyAtThreshold", 8.0f, {16.0f, 0.0f}, true},
                                           ThresholdCase{"justShort", 8.0f, {15.0f, 0.0f}, false},
                                           ThresholdCase{"diagonal", 8.0f, {12.0f, -12.0f}, true},
                                           ThresholdCase{"diagonalShort", 8.0f, {11.0f, 11.0f}, false},
                                           ThresholdCase{"customThreshold", 20.0f, {30.0f, 0.0f}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerDispatchTest, FlickReportedOnlyByDownAndUpStillDrags) {
    MakeArea("board");
    // No Move arrives between the two, so the release itself has to notice the 100 pixels
    // travelled. It begins the drag with the full delta and then ends it with a delta of zero,
    // with no drag entry between.
    Frame({At(Kind::Down, {100, 100}), At(Kind::Up, {100, 300})});
    EXPECT_EQ(log, (Log{"board:begin 0,100 @50,150", "board:end 0,0 @50,150"}));
}

struct TapCase {
    const char* name;
    std::vector<std::vector<PointerSample>> frames;
    int clicks;
};

class ButtonTapTest : public PointerDispatchTest, public ::testing::WithParamInterface<TapCase> {};

// The button covers canvas x 260..460, y 590..690.
TEST_P(ButtonTapTest, ClicksOnlyWhenReleasedOnIt) {
    MakeArea("board");  // behind everything: must never hear a press that began on the button
    MakeButton("play", {360.0f, 640.0f});
    for (const auto& samples : GetParam().frames) Frame(samples);
    // Two idle frames give a late or repeated click time to reach the log before it is compared.
    Frame();
    Frame();
    // As many copies of the entry as clicks expected; with 0 the log must be entirely empty.
    Log clicks(static_cast<std::size_t>(GetParam().clicks), "play:click");
    EXPECT_EQ(log, clicks);  // no drag notifications either
}

// The right edge is exclusive: a release at x=460 misses. In the case pressed just outside, y=695
// falls on the board behind, and moving to 685 is only 5 pixels, too short for a drag, so nothing
// is logged. Leaving the button does not cancel the press for good; only the position at release
// counts. The release must also carry the id of the finger that pressed.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonTapTest,
    ::testing::Values(
        TapCase{"tapInOneFrame", {{At(Kind::Down, {360, 640}), At(Kind::Up, {360, 640})}}, 1},
        TapCase{"tapOverFrames", {{At(Kind::Down, {360, 640})}, {}, {At(Kind::Up, {362, 641})}}, 1},
        TapCase{"mouseTap", {{At(Kind::Down, {300, 600}, -1)}, {At(Kind::Up, {300, 600}, -1)}}, 1},
        TapCase{"releasedOutside", {{At(Kind::Down, {360, 640})}, {At(Kind::Move, {360, 800})}, {At(Kind::Up, {360, 800})}}, 0},
        TapCase{"releasedJustOutside", {{At(Kind::Down, {360, 640})}, {At(Kind::Up, {460, 640})}}, 0},
        TapCase{"movedOffAndBack",
                {{At(Kind::Down, {360, 640})}, {At(Kind::Move, {360, 900})}, {At(Kind::Move, {400, 650})}, {At(Kind::Up, {400, 650})}},
                1},
        TapCase{"pressedJustOutsideReleasedOn", {{At(Kind::Down, {360, 695})}, {At(Kind::Up, {360, 685})}}, 0},
        TapCase{"upWithoutDown", {{At(Kind::Up, {360, 640})}}, 0},
        TapCase{"otherFingerUp", {{At(Kind::Down, {360, 640}, 1)}, {At(Kind::Up, {360, 640}, 2)}}, 0},
        TapCase{"twoTaps", {{At(Kind::Down, {360, 640}), At(Kind::Up, {360, 640})}, {At(Kind::Down, {300, 600}), At(Kind::Up, {300, 600})}},
                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerDispatchTest, PressedLookFollowsThePointer) {
    Button& play = MakeButton("play", {360.0f, 640.0f});
    Frame({At(Kind::Down, {360, 640})});
    EXPECT_TRUE(play.IsPressed());
    Frame({At(Kind::Move, {360, 900})});
    // The button still owns the press here and merely looks released; coming back over it restores
    // the look, and the release then clicks.
    EXPECT_FALSE(play.IsPressed());
    Frame({At(Kind::Move, {360, 650})});
    EXPECT_TRUE(play.IsPressed());
    Frame({At(Kind::Up, {360, 650})});
    EXPECT_FALSE(play.IsPressed());
    EXPECT_EQ(log, Log{"play:click"});
}

TEST_F(PointerDispatchTest, DisabledButtonSwallowsThePress) {
    MakeArea("board");
    Button& play = MakeButton("play", {360.0f, 640.0f});
    play.interactable = false;
    Tap({360, 640});
    Frame({At(Kind::Down, {360, 640})});
    EXPECT_FALSE(play.IsPressed());
    // This is 180 pixels from the press, far enough to start a drag on the board if the disabled
    // button had let the press through.
    Frame({At(Kind::Move, {360, 1000})});
    Frame({At(Kind::Up, {360, 1000})});
    EXPECT_TRUE(log.empty());

    // The swallowed presses leave nothing behind: the very next tap clicks normally.
    play.interactable = true;
    Tap({360, 640});
    EXPECT_EQ(log, Log{"play:click"});
}

struct OverlapCase {
    const char* name;
    int firstOrder, secondOrder;  // created in this order, both over the tap
    const char* winner;
};

class ButtonOverlapTest : public PointerDispatchTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(ButtonOverlapTest, TopmostTakesThePress) {
    const OverlapCase& c = GetParam();
    MakeButton("first", {360.0f, 640.0f}, {200.0f, 100.0f}, c.firstOrder);
    MakeButton("second", {400.0f, 640.0f}, {200.0f, 100.0f}, c.secondOrder);
    MakeArea("panel", true, {360.0f, 640.0f}, {720.0f, 400.0f}, 100);  // areas never beat buttons
    // The first button spans x 260 to 460 and the second 300 to 500, so 380 lies on both. The
    // panel is under the tap as well, with a far higher order.
    Tap({380, 640});
    EXPECT_EQ(log, Log{std::string(c.winner) + ":click"});
}

// A higher order wins whatever the creation order, as the second row shows by letting the earlier
// button win. Creation order only settles a tie.
INSTANTIATE_TEST_SUITE_P(Table, ButtonOverlapTest,
                         ::testing::Values(OverlapCase{"sameOrderLaterWins", 0, 0, "second"},
                                           OverlapCase{"higherOrderFirst", 2, 1, "first"},
                                           OverlapCase{"higherOrderSecond", -1, 0, "second"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerDispatchTest, TopmostDragAreaAndInactiveOnesSkipped) {
    MakeArea("canvas");  // no rect: the whole canvas, at order 0
    GameObject& low = MakeArea("low", true, {360.0f, 300.0f}, {720.0f, 600.0f}, -1);
    GameObject& high = MakeArea("high", true, {360.0f, 300.0f}, {400.0f, 200.0f}, 1);
    // Presses and moves 40 canvas units, or 20 pixels, in a single frame, then returns the name in
    // front of the colon of the first log entry. The log is cleared first so that an earlier drag
    // can't answer for this one.
    auto drag = [&](Vector2 from) {
        log.clear();
        Frame({At(Kind::Down, from), At(Kind::Move, from + Vector2{0.0f, 40.0f}), At(Kind::Up, from + Vector2{0.0f, 40.0f})});
        return log.empty() ? std::string("none") : log.front().substr(0, log.front().find(':'));
    };
    EXPECT_EQ(drag({360, 300}), "high");
    EXPECT_EQ(drag({40, 300}), "canvas");  // outside "high"; "low" is under the canvas area
    EXPECT_EQ(drag({360, 1000}), "canvas");
    high.SetActive(false);
    EXPECT_EQ(drag({360, 300}), "canvas");
    // Raises "low" from under the canvas area to above it. The order is looked up at the press, so
    // changing it on a live object takes effect at once.
    low.GetComponent<UIRect>()->order = 5;
    EXPECT_EQ(drag({360, 300}), "low");
    EXPECT_EQ(drag({-10, 300}), "none");  // off the canvas (the letterbox)
}

TEST_F(PointerDispatchTest, ScaledToNothingCannotBeHit) {
    Button& play = MakeButton("play", {360.0f, 640.0f});
    Tap({360, 640});
    // Proves that the position hits the button at full size; otherwise the second tap would miss
    // for no interesting reason.
    ASSERT_EQ(log, Log{"play:click"});
    TweenOptions shrink;
    shrink.duration = 0.2f;
    shrink.ease = Ease::Linear;
    engine.tweens().ScaleTo(play.gameObject(), Vector3{0.0f}, shrink);
    // The tween needs about 12 frames at a sixtieth of a second; 30 leave a margin, and the scale
    // is checked before tapping.
    for (int i = 0; i < 30; ++i) Frame();
    ASSERT_EQ(play.transform().lossyScale(), Vector3{0.0f});
    Tap({360, 640});
    EXPECT_EQ(log, Log{"play:click"});
}

TEST_F(PointerDispatchTest, TargetDestroyedMidDragIsDropped) {
    GameObject& board = MakeArea("board");
    Frame({At(Kind::Down, {100, 100}), At(Kind::Move, {100, 200})});
    ASSERT_EQ(log, Log{"board:begin 0,50 @50,100"});
    // Destroy takes effect later, not on the spot, so the next frame can still deliver one drag to
    // the board.
    engine.Destroy(board);
    Frame({At(Kind::Move, {100, 300})});  // still there during this frame's dispatch
    Frame({At(Kind::Move, {100, 400})});
    Frame({At(Kind::Up, {100, 400})});
    // No end entry follows: a target that has gone is dropped silently. The finger itself is still
    // tracked until its release, after which a new press works as usual.
    EXPECT_EQ(log, (Log{"board:begin 0,50 @50,100", "board:drag 0,50 @50,150"}));
    EXPECT_FALSE(engine.pointer().IsHeld(0));

    MakeArea("next");
    Frame({At(Kind::Down, {100, 100}), At(Kind::Move, {100, 200}), At(Kind::Up, {100, 200})});
    EXPECT_EQ(log.back(), "next:end 0,0 @50,100");
}

TEST_F(PointerDispatchTest, TargetSwitchedOffMidDragHearsNoMore) {
    GameObject& board = MakeArea("board");
    Frame({At(Kind::Down, {100, 100}), At(Kind::Move, {100, 200})});
    board.SetActive(false);
    Frame({At(Kind::Move, {100, 300})});
    // Switching the object back on does not revive the drag. The press lost its target while the
    // board was off, so neither the later move nor the release is reported.
    board.SetActive(true);
    Frame({At(Kind::Move, {100, 400}), At(Kind::Up, {100, 400})});
    EXPECT_EQ(log, Log{"board:begin 0,50 @50,100"});
}

// A handler that tears its own object down while the notifications go round.
class SelfDestroyer : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SelfDestroyer>(*this); }
    // The object goes away inside the call, this component with it, so nothing may follow that
    // uses a member.
    void OnBeginDrag(const PointerEventData&) override { engine().DestroyImmediate(gameObject()); }
};

TEST_F(PointerDispatchTest, HandlerDestroyingItsObjectStopsTheRound) {
    GameObject& board = engine.CreateObject("board");
    board.AddComponent<DragArea>();
    // Added before the recorder, so its handler runs first and the recorder is still waiting for
    // its turn when the object is destroyed. The dispatcher must not go on to it, nor deliver the
    // later move and release.
    board.AddComponent<SelfDestroyer>();
    board.AddComponent<DragRecorder>(log, "after");
    Frame({At(Kind::Down, {100, 100}), At(Kind::Move, {100, 200}), At(Kind::Move, {100, 300})});
    Frame({At(Kind::Up, {100, 300})});
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerDispatchTest, FingersAreTrackedApart) {
    MakeArea("board");
    MakeButton("pause", {600.0f, 1200.0f});
    Frame({At(Kind::Down, {100, 100}, 3)});
    Frame({At(Kind::Move, {100, 140}, 3), At(Kind::Down, {600, 1200}, 4)});
    // Samples are handled in the order queued, across fingers: finger 4's click is logged before
    // finger 3's drag. Neither finger disturbs the other's press.
    Frame({At(Kind::Up, {600, 1200}, 4), At(Kind::Move, {140, 140}, 3)});
    Frame({At(Kind::Up, {140, 140}, 3)});
    EXPECT_EQ(log, (Log{"board:begin 0,20 @50,70 #3", "pause:click", "board:drag 20,0 @70,70 #3",
                        "board:end 0,0 @70,70 #3"}));
}

TEST_F(PointerDispatchTest, PressAgainWithoutReleaseEndsTheFirstDrag) {
    MakeArea("board");
    Frame({At(Kind::Down, {100, 100}), At(Kind::Move, {100, 200})});
    Frame({At(Kind::Down, {300, 300})});
    // The end is reported at the drag's last position, 50,100, and not at the new press, 150,150.
    // The second press is then held on its own and has to pass the threshold again before it
    // drags.
    EXPECT_EQ(log, (Log{"board:begin 0,50 @50,100", "board:end 0,0 @50,100"}));
    EXPECT_FALSE(engine.pointer().IsDragging(0));
    EXPECT_TRUE(engine.pointer().IsHeld(0));
}

TEST_F(PointerDispatchTest, MouseHovers) {
    Button& play = MakeButton("play", {360.0f, 640.0f});
    Button& quit = MakeButton("quit", {360.0f, 400.0f});
    // Before any mouse sample there is no position to hover with, so no button may light up.
    Frame();
    EXPECT_FALSE(play.IsHovered());
    Frame({At(Kind::Move, {360, 640}, -1)});
    EXPECT_TRUE(play.IsHovered());
    EXPECT_FALSE(quit.IsHovered());
    Frame({At(Kind::Move, {360, 410}, -1)});
    EXPECT_FALSE(play.IsHovered());
    EXPECT_TRUE(quit.IsHovered());
    // The mouse standing still while the button moves away.
    quit.transform().SetPosition({100.0f, 100.0f, 0.0f});
    // Without a new sample, hover is worked out again from the last mouse position, 360,410, which
    // the moved button no longer covers.
    Frame();
    EXPECT_FALSE(quit.IsHovered());
    // Touches do not hover.
    Frame({At(Kind::Move, {2000, 2000}, -1), At(Kind::Down, {360, 640}, 0)});
    // The mouse was sent far away in the same frame, so a hover here could only have come from the
    // touch.
    EXPECT_FALSE(play.IsHovered());
    EXPECT_TRUE(play.IsPressed());
    EXPECT_TRUE(log.empty());
}

}  // namespace
