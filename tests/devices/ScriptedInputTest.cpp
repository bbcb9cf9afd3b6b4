#include "devices/headless/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/SwipeControl.h"
#include "platform/Button.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/UIRect.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// Writes down what the game would see: drag notifications, and per frame the input flags.
class InputRecorder : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<InputRecorder>(*this); }

    struct FrameSeen {
        std::int64_t frame = 0;
        bool mouseDown = false, mouseUp = false, mouseHeld = false;
        std::vector<int> keys;
        std::vector<PointerSample> samples;
    };

    void OnBeginDrag(const PointerEventData& d) override {
        ++begins;
        deltas.push_back(d.delta);
    }
    void OnDrag(const PointerEventData& d) override { deltas.push_back(d.delta); }
    void OnEndDrag(const PointerEventData& d) override {
        ++ends;
        endDelta = d.delta;
    }
    void Update() override {
        const InputState& in = engine().input();
        frames.push_back({engine().time().frameCount(), in.GetMouseButtonDown(), in.GetMouseButtonUp(),
                          in.GetMouseButton(), in.KeysDown(), in.PointerSamples()});
    }

    int begins = 0, ends = 0;
    std::vector<Vector2> deltas;
    Vector2 endDelta{};
    std::vector<FrameSeen> frames;
};

class ScriptedInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created before any frame, so it sees the first frame's Update.
        GameObject& object = engine.CreateObject("Board");
        object.AddComponent<DragArea>();
        recorder = &object.AddComponent<InputRecorder>();
    }

    // The headless loop: poll, feed the script with the coming frame's time, run the frame.
    void RunFrames(ScriptedInput& input, int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.input().BeginFrame();
            input.Feed(engine, engine.time().realtimePrecise() + kStep);
            engine.Frame(kStep);
        }
    }

    // Frame numbers (1 = the first) in which `flag` was seen.
    template <class F>
    std::vector<std::int64_t> FramesWhere(F flag) const {
        std::vector<std::int64_t> out;
        for (const auto& f : recorder->frames)
            if (flag(f)) out.push_back(f.frame);
        return out;
    }

    Engine engine;
    InputRecorder* recorder = nullptr;
};

using Frames = std::vector<std::int64_t>;
using FrameSeen = InputRecorder::FrameSeen;

TEST_F(ScriptedInputTest, ADragIsOnePressStraightMovesAndOneRelease) {
    ScriptedInput input(ParseInputScript("0.1 drag 300 700 420 580 0.15\n", "test"));
    RunFrames(input, 30);

    // The press comes in the frame of 0.1 s (frame 6), the release 0.15 s later (frame 15).
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseDown; }), (Frames{6}));
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseUp; }), (Frames{15}));
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseHeld; }),
              (Frames{6, 7, 8, 9, 10, 11, 12, 13, 14}));

    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 1);
    ASSERT_FALSE(recorder->deltas.empty());
    Vector2 sum{0.0f};
    for (Vector2 d : recorder->deltas) {
        sum += d;
        // A straight line: every step goes right and up (y up) by the same amount.
        EXPECT_NEAR(d.x, d.y, 1e-3f);
        EXPECT_GT(d.x, 0.0f);
    }
    EXPECT_NEAR(sum.x, 120.0f, 1e-3f);
    EXPECT_NEAR(sum.y, 120.0f, 1e-3f);

    // The samples themselves: the mouse, y flipped, one move per frame in between.
    const FrameSeen& down = recorder->frames[5];
    ASSERT_EQ(down.samples.size(), 1u);
    EXPECT_EQ(down.samples[0].kind, PointerSample::Kind::Down);
    EXPECT_EQ(down.samples[0].pointerId, -1);
    EXPECT_EQ(down.samples[0].pixels, Vector2(300.0f, 580.0f));
    EXPECT_EQ(down.samples[0].canvas, Vector2(300.0f, 580.0f));
    for (std::size_t i = 6; i < 14; ++i) {
        ASSERT_EQ(recorder->frames[i].samples.size(), 1u) << "frame " << recorder->frames[i].frame;
        EXPECT_EQ(recorder->frames[i].samples[0].kind, PointerSample::Kind::Move);
    }
    const FrameSeen& last = recorder->frames[14];
    ASSERT_EQ(last.samples.size(), 2u);
    EXPECT_EQ(last.samples[0].kind, PointerSample::Kind::Move);
    EXPECT_EQ(last.samples[0].pixels, Vector2(420.0f, 700.0f));
    EXPECT_EQ(last.samples[1].kind, PointerSample::Kind::Up);
    EXPECT_EQ(last.samples[1].pixels, Vector2(420.0f, 700.0f));
    EXPECT_TRUE(input.Finished());
}

TEST_F(ScriptedInputTest, KeysGoDownInTheFrameOfTheirTimeOnly) {
    ScriptedInput input(ParseInputScript("0.05 key W\n"
                                         "0.05 key up\n"
                                         "0.2 key KP9\n"
                                         "0.2 key 7\n"
                                         "0.25 key escape\n",
                                         "test"));
    RunFrames(input, 5);
    EXPECT_FALSE(input.Finished());
    RunFrames(input, 15);
    EXPECT_TRUE(input.Finished());

    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return !f.keys.empty(); }), (Frames{3, 12, 15}));
    EXPECT_EQ(recorder->frames[2].keys, (std::vector<int>{'w', KeyCode::Up}));
    EXPECT_EQ(recorder->frames[11].keys, (std::vector<int>{KeyCode::Keypad9, '7'}));
    EXPECT_EQ(recorder->frames[14].keys, (std::vector<int>{KeyCode::Escape}));
}

TEST_F(ScriptedInputTest, ATapClicksTheButtonUnderItThroughTheFlippedAxis) {
    // Centred at canvas (360, 1000): near the top, i.e. y 280 in the script's y-down pixels.
    GameObject& object = engine.CreateObject("Start");
    object.transform().SetPosition(Vector3{360.0f, 1000.0f, 0.0f});
    object.AddComponent<UIRect>(Vector2{200.0f, 100.0f});
    Button& button = object.AddComponent<Button>();
    int clicks = 0;
    const Subscription listening = button.onClick.Bind([&clicks] { ++clicks; });

    ScriptedInput input(ParseInputScript("0.1 tap 360 1000\n"  // below the button (y down)
                                         "0.2 tap 360 280\n",
                                         "test"));
    RunFrames(input, 20);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseDown; }), (Frames{6, 12}));
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseUp; }), (Frames{7, 13}));
    EXPECT_EQ(recorder->begins, 0) << "a tap does not drag";
}

TEST_F(ScriptedInputTest, ASmallerWindowScalesToTheCanvas) {
    ScriptedInput input(ParseInputScript("0 tap 90 160\n", "test"), Vector2{360.0f, 640.0f});
    RunFrames(input, 1);
    ASSERT_EQ(recorder->frames[0].samples.size(), 1u);
    EXPECT_EQ(recorder->frames[0].samples[0].pixels, Vector2(90.0f, 480.0f));
    EXPECT_EQ(recorder->frames[0].samples[0].canvas, Vector2(180.0f, 960.0f));
}

TEST_F(ScriptedInputTest, PointerCommandsThatOverlapRunOneAfterTheOther) {
    // The tap is due while the drag is still held: it waits, and never shares a frame with
    // the drag's release.
    ScriptedInput input(ParseInputScript("0.1 drag 300 700 420 580 0.1\n"
                                         "0.15 tap 100 100\n"
                                         "0.15 key space\n",
                                         "test"));
    RunFrames(input, 30);
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseDown; }), (Frames{6, 13}));
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return f.mouseUp; }), (Frames{12, 14}));
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return !f.keys.empty(); }), (Frames{9}))
        << "keys do not wait for the pointer";
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 1);
}

TEST_F(ScriptedInputTest, ClickFindsTheFirstActiveButtonOfThatName) {
    GameObject& hidden = engine.CreateObject("Play");
    int hiddenClicks = 0;
    const Subscription listenHidden = hidden.AddComponent<Button>().onClick.Bind([&] { ++hiddenClicks; });
    hidden.SetActive(false);
    engine.CreateObject("Play");  // no button at all
    GameObject& shown = engine.CreateObject("Play");
    int shownClicks = 0;
    const Subscription listenShown = shown.AddComponent<Button>().onClick.Bind([&] { ++shownClicks; });

    ScriptedInput input(ParseInputScript("0.05 click Play\n", "test"));
    RunFrames(input, 5);
    EXPECT_EQ(hiddenClicks, 0);
    EXPECT_EQ(shownClicks, 1);
}

TEST_F(ScriptedInputTest, AClickOnAMissingButtonWarnsWithTheLineAndGoesOn) {
    ScriptedInput input(ParseInputScript("# a comment line\n"
                                         "0.05 click Nowhere\n"
                                         "0.1 key d\n"
                                         "0.2 quit\n",
                                         "test"));
    LogCapture log;
    Log::SetQuiet(true);
    RunFrames(input, 10);
    EXPECT_EQ(log.Count(LogLevel::Warning, "input script line 2: no button named 'Nowhere'"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(FramesWhere([](const FrameSeen& f) { return !f.keys.empty(); }), (Frames{6}));
    EXPECT_FALSE(input.QuitRequested());
    EXPECT_FALSE(input.Finished());
    RunFrames(input, 2);
    Log::SetQuiet(false);
    EXPECT_TRUE(input.QuitRequested());
    EXPECT_TRUE(input.Finished());
}

}  // namespace

namespace {
// The gamepad, typing and focus commands become the key codes the game reads; a stick held
// in a corner over many frames is one flick, and one more after it came back.
TEST_F(ScriptedInputTest, PadButtonsStickFlicksTypedTextAndFocusLossArriveAsKeys) {
    ScriptedInput input(ParseInputScript("0.1 pad a\n0.1 pad b\n0.2 pad stick 0.8 0.8\n0.3 pad stick 0.9 0.7\n"
                                         "0.4 pad stick 0 0\n0.5 pad stick -0.7 -0.7\n0.6 type Hé\n0.7 focuslost\n"
                                         "0.7 key tab\n",
                                         "test"),
                        Vector2{720.0f, 1280.0f});
    RunFrames(input, 60);
    std::vector<int> keys;
    for (const auto& f : recorder->frames) keys.insert(keys.end(), f.keys.begin(), f.keys.end());
    EXPECT_EQ(keys, (std::vector<int>{KeyCode::PadA, KeyCode::PadB, KeyCode::PadTopRight, KeyCode::PadBottomLeft,
                                      KeyCode::kTyped + 'H', KeyCode::kTyped + 0xE9, KeyCode::FocusLost, KeyCode::Tab}));
}

// The swipe threshold is in canvas units: the same drag across the same share of the window
// swipes at every window size, and the same number of pixels does not.
TEST(SwipeThresholdTest, TheThresholdIsTheSameShareOfTheCanvasAtEveryWindowSize) {
    struct Case {
        Vector2 window;
        const char* drag;  // window pixels
        int swipes;
    };
    const Case cases[] = {
        {{720, 1280}, "0.1 drag 300 700 410 590\n", 1},    // 110 canvas units
        {{360, 640}, "0.1 drag 150 350 205 295\n", 1},     // the same share of a small window
        {{1440, 2560}, "0.1 drag 600 1400 820 1180\n", 1}, // and of a large one
        {{1440, 2560}, "0.1 drag 600 1400 710 1290\n", 0}, // 110 pixels there are 55 units: no swipe
        {{360, 640}, "0.1 drag 150 350 195 305\n", 0},     // 45 pixels, 90 units: short of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        Engine engine;
        GameObject& area = engine.CreateObject("SwipeArea");
        area.AddComponent<DragArea>();
        SwipeControl& swipe = area.AddComponent<SwipeControl>();
        swipe.enable = true;
        int swipes = 0;
        Subscription counting = swipe.onSwipe.Bind([&swipes](SwipeDirection) { ++swipes; });
        ScriptedInput input(ParseInputScript(c.drag, "test"), c.window);
        for (int i = 0; i < 40; ++i) {
            engine.input().BeginFrame();
            input.Feed(engine, engine.time().realtimePrecise() + 1.0 / 60.0);
            engine.Frame(1.0 / 60.0);
        }
        EXPECT_EQ(swipes, c.swipes);
    }
}

// With the board held by a panel (pause, settings, help), neither keys nor drags swipe.
TEST(SwipeThresholdTest, AHeldBoardTakesNoSwipes) {
    Engine engine;
    GameObject& area = engine.CreateObject("SwipeArea");
    area.AddComponent<DragArea>();
    SwipeControl& swipe = area.AddComponent<SwipeControl>();
    swipe.enable = true;
    int swipes = 0;
    Subscription counting = swipe.onSwipe.Bind([&swipes](SwipeDirection) { ++swipes; });
    SwipeControl::held(engine) = true;
    ScriptedInput input(ParseInputScript("0.1 key w\n0.2 pad stick 0.8 0.8\n0.3 drag 300 700 450 550\n", "test"));
    for (int i = 0; i < 40; ++i) {
        engine.input().BeginFrame();
        input.Feed(engine, engine.time().realtimePrecise() + 1.0 / 60.0);
        engine.Frame(1.0 / 60.0);
    }
    EXPECT_EQ(swipes, 0);
    SwipeControl::held(engine) = false;
    engine.input().BeginFrame();
    engine.input().PressKey(KeyCode::PadBottomRight);
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(swipes, 1) << "a flick swipes once the board is free";
}
}  // namespace
