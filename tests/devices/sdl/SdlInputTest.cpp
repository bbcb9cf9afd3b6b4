// SDL events in, the engine's input out: pointer samples, drags through the pointer dispatch,
// the key table and the shell's own keys.
#include "devices/sdl/SdlInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/DragArea.h"
#include "platform/Engine.h"

namespace {
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 77) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// Counts the drags the pointer dispatch hands to a full-canvas drag area.
class DragLog : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DragLog>(*this); }
    void OnBeginDrag(const PointerEventData& d) override {
        ++begins;
        pointer = d.pointerId;
        total = {0, 0};
    }
    void OnDrag(const PointerEventData& d) override { total += d.delta; }
    void OnEndDrag(const PointerEventData& d) override {
        ++ends;
        total += d.delta;
    }
    int begins = 0, ends = 0, pointer = 0;
    Vector2 total{0, 0};
};

// One engine frame per event batch, as the desktop loop runs them.
class SdlInputTest : public ::testing::Test {
protected:
    SdlInputTest() {
        GameObject& area = engine.CreateObject("Board");
        area.AddComponent<DragArea>();
        drags = &area.AddComponent<DragLog>();
        // A high-DPI window: 360 × 640 window units, 720 × 1280 drawable pixels.
        input.SetGeometry(360, 640, 720, 1280);
    }
    void FrameWith(const std::vector<SDL_Event>& events) {
        engine.input().BeginFrame();
        for (const SDL_Event& e : events) input.Handle(e, engine.input());
        samples.insert(samples.end(), engine.input().PointerSamples().begin(), engine.input().PointerSamples().end());
        mouseDowns += engine.input().GetMouseButtonDown() ? 1 : 0;
        engine.Frame(1.0 / 60.0);
    }

    Engine engine;
    SdlInput input;
    DragLog* drags = nullptr;
    std::vector<PointerSample> samples;
    int mouseDowns = 0;
};
}  // namespace

TEST_F(SdlInputTest, MouseDragGivesOneDragUpAndRight) {
    FrameWith({Mouse(SDL_MOUSEBUTTONDOWN, 100, 400)});
    FrameWith({Mouse(SDL_MOUSEMOTION, 130, 370)});
    FrameWith({Mouse(SDL_MOUSEMOTION, 160, 340), Mouse(SDL_MOUSEBUTTONUP, 160, 340)});

    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].kind, PointerSample::Kind::Down);
    EXPECT_EQ(samples[3].kind, PointerSample::Kind::Up);
    EXPECT_EQ(samples[0].pointerId, -1);
    // Window units doubled into drawable pixels, y flipped to point up.
    EXPECT_FLOAT_EQ(samples[0].pixels.x, 200.0f);
    EXPECT_FLOAT_EQ(samples[0].pixels.y, 1280.0f - 800.0f);
    // The drawable is exactly the canvas here, so canvas units equal pixels.
    EXPECT_FLOAT_EQ(samples[3].canvas.x, 320.0f);
    EXPECT_FLOAT_EQ(samples[3].canvas.y, 1280.0f - 680.0f);
    EXPECT_EQ(mouseDowns, 1);
    EXPECT_EQ(drags->begins, 1);
    EXPECT_EQ(drags->ends, 1);
    EXPECT_GT(drags->total.x, 0.0f);
    EXPECT_GT(drags->total.y, 0.0f);
}

TEST_F(SdlInputTest, TouchDragIsOneDragAndNeverAMousePress) {
    // SDL sends every touch twice: as a finger and as a mouse event marked as coming from touch.
    FrameWith({Finger(SDL_FINGERDOWN, 0.5f, 0.5f), Mouse(SDL_MOUSEBUTTONDOWN, 180, 320, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(engine.input().touchCount(), 1);
    FrameWith({Finger(SDL_FINGERMOTION, 0.45f, 0.55f), Mouse(SDL_MOUSEMOTION, 162, 352, SDL_TOUCH_MOUSEID)});
    FrameWith({Finger(SDL_FINGERMOTION, 0.40f, 0.60f), Finger(SDL_FINGERUP, 0.40f, 0.60f),
               Mouse(SDL_MOUSEBUTTONUP, 144, 384, SDL_TOUCH_MOUSEID)});

    EXPECT_EQ(mouseDowns, 0);
    EXPECT_FALSE(engine.input().GetMouseButton());
    ASSERT_EQ(samples.size(), 4u);
    for (const PointerSample& s : samples) EXPECT_EQ(s.pointerId, 0) << "only the finger's samples";
    EXPECT_FLOAT_EQ(samples[0].pixels.x, 360.0f);
    EXPECT_FLOAT_EQ(samples[0].pixels.y, 640.0f);
    EXPECT_EQ(drags->begins, 1);
    EXPECT_EQ(drags->ends, 1);
    EXPECT_EQ(drags->pointer, 0);
    EXPECT_LT(drags->total.x, 0.0f) << "down and to the left";
    EXPECT_LT(drags->total.y, 0.0f);
}

TEST_F(SdlInputTest, PointerInTheBarsFallsOffTheCanvas) {
    input.SetGeometry(1280, 720, 1280, 720);  // landscape: the canvas is 405 pixels wide from x 437
    FrameWith({Mouse(SDL_MOUSEMOTION, 437, 0), Mouse(SDL_MOUSEMOTION, 100, 360)});
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].canvas.x, 0.0f, 1e-3f);
    EXPECT_NEAR(samples[0].canvas.y, 1280.0f, 1e-3f);
    EXPECT_LT(samples[1].canvas.x, 0.0f);
}

TEST(SdlInputKeys, KeyTable) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    const Case cases[] = {
        {SDLK_w, KeyCode::W},          {SDLK_d, KeyCode::D},          {SDLK_a, KeyCode::A},
        {SDLK_s, KeyCode::S},          {SDLK_KP_7, KeyCode::W},       {SDLK_KP_9, KeyCode::D},
        {SDLK_KP_1, KeyCode::A},       {SDLK_KP_3, KeyCode::S},       {SDLK_m, KeyCode::M},
        {SDLK_p, KeyCode::P},          {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_RETURN, KeyCode::Enter},
        {SDLK_KP_ENTER, KeyCode::Enter}, {SDLK_SPACE, KeyCode::Space}, {SDLK_UP, KeyCode::Up},
        {SDLK_F11, KeyCode::F11},      {SDLK_F12, KeyCode::F12},      {SDLK_7, '7'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        ASSERT_TRUE(SdlInput::KeyFor(c.sdl).has_value());
        EXPECT_EQ(*SdlInput::KeyFor(c.sdl), c.code);
    }
    EXPECT_FALSE(SdlInput::KeyFor(SDLK_F1).has_value());
    EXPECT_FALSE(SdlInput::KeyFor(SDLK_KP_5).has_value());
}

TEST(SdlInputKeys, ShellKeysAndRepeats) {
    struct Case {
        SDL_Event event;
        SdlInput::Action action;
        int pressed;  // the key the game sees, 0 for none
    };
    const Case cases[] = {
        {Key(SDLK_F11), SdlInput::Action::ToggleFullscreen, KeyCode::F11},
        {Key(SDLK_RETURN, KMOD_LALT), SdlInput::Action::ToggleFullscreen, 0},
        {Key(SDLK_F12), SdlInput::Action::Screenshot, KeyCode::F12},
        {Key(SDLK_m), SdlInput::Action::ToggleMute, KeyCode::M},
        {Key(SDLK_p), SdlInput::Action::TogglePause, KeyCode::P},
        {Key(SDLK_ESCAPE), SdlInput::Action::Back, KeyCode::Escape},
        {Key(SDLK_KP_9), SdlInput::Action::None, KeyCode::D},
        // The volume keys reach the game, which keeps the mix.
        {Key(SDLK_MINUS), SdlInput::Action::SoundDown, KeyCode::Minus},
        {Key(SDLK_KP_PLUS), SdlInput::Action::SoundUp, KeyCode::Equals},
        {Key(SDLK_EQUALS), SdlInput::Action::SoundUp, KeyCode::Equals},
        {Key(SDLK_LEFTBRACKET), SdlInput::Action::MusicDown, KeyCode::LeftBracket},
        {Key(SDLK_RIGHTBRACKET), SdlInput::Action::MusicUp, KeyCode::RightBracket},
        {Key(SDLK_TAB), SdlInput::Action::None, KeyCode::Tab},
        {Key(SDLK_TAB, KMOD_LSHIFT), SdlInput::Action::None, KeyCode::BackTab},
        {Key(SDLK_BACKSPACE), SdlInput::Action::None, KeyCode::Backspace},
        {Key(SDLK_MINUS, KMOD_NONE, 1), SdlInput::Action::None, 0},  // held: one step, not a slide
        {Key(SDLK_w, KMOD_NONE, 1), SdlInput::Action::None, 0},  // a held key is one swipe
    };
    for (const Case& c : cases) {
        SdlInput input;
        InputState state;
        EXPECT_EQ(input.Handle(c.event, state), c.action) << SDL_GetKeyName(c.event.key.keysym.sym);
        if (c.pressed) {
            ASSERT_EQ(state.KeysDown().size(), 1u);
            EXPECT_EQ(state.KeysDown()[0], c.pressed);
        } else {
            EXPECT_TRUE(state.KeysDown().empty());
        }
    }
}

namespace {
// A gamepad as SDL reports it, through a virtual one plugged in during the test: it is opened
// when it arrives, its buttons become the pad's key codes, and the left stick (or the D-pad)
// pushed into a corner and held there is exactly one flick.
class SdlInputGamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index < 0) GTEST_SKIP() << SDL_GetError();
        index_ = index;
        joystick_ = SDL_JoystickOpen(index);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        Pump();
    }
    void TearDown() override {
        input_.CloseGamepads();
        if (joystick_) SDL_JoystickClose(joystick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // The events since the last pump, into a fresh frame's input; the keys the game sees.
    std::vector<int> Pump() {
        state_.BeginFrame();
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) input_.Handle(e, state_);
        return state_.KeysDown();
    }
    void Stick(float x, float y) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767.0f));
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(-y * 32767.0f));
    }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

    SdlInput input_;
    InputState state_;
    SDL_Joystick* joystick_ = nullptr;
    int index_ = -1;
};

TEST_F(SdlInputGamepadTest, APluggedInPadPressesButtonsAndFlicksOncePerPush) {
    EXPECT_EQ(input_.OpenGamepads(), 1);
    Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Pump(), std::vector<int>{KeyCode::PadA});
    Button(SDL_CONTROLLER_BUTTON_A, false);
    Button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(Pump(), std::vector<int>{KeyCode::PadStart});
    Button(SDL_CONTROLLER_BUTTON_START, false);
    Pump();

    std::vector<int> flicks;
    const auto collect = [&] {
        for (int k : Pump()) flicks.push_back(k);
    };
    Stick(-0.8f, 0.8f);  // up-left, held over several frames
    for (int i = 0; i < 5; ++i) collect();
    Stick(-0.9f, 0.7f);
    collect();
    Stick(0.0f, 0.0f);
    collect();
    Stick(0.8f, -0.8f);  // down-right
    collect();
    Stick(0.0f, 0.0f);
    collect();
    EXPECT_EQ(flicks, (std::vector<int>{KeyCode::PadTopLeft, KeyCode::PadBottomRight}));

    // The D-pad: up then right held together is the up-right corner (after the two presses).
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Pump(), std::vector<int>{KeyCode::PadUp});
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Pump(), (std::vector<int>{KeyCode::PadRight, KeyCode::PadTopRight}));
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    Pump();

    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    Pump();
    EXPECT_EQ(input_.OpenGamepads(), 0) << "unplugged, it is closed";
}

TEST(SdlInputText, TypedTextComesInAsCodePointsOnlyWhileWanted) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "A\xC3\xA9\xE2\x82\xAC", sizeof e.text.text);  // A, é, €
    SdlInput input;
    InputState state;
    input.Handle(e, state);
    EXPECT_TRUE(state.KeysDown().empty()) << "no text field open";
    input.SetTextWanted(true);
    input.Handle(e, state);
    EXPECT_EQ(state.KeysDown(), (std::vector<int>{KeyCode::kTyped + 'A', KeyCode::kTyped + 0xE9, KeyCode::kTyped + 0x20AC}));
}
}  // namespace
