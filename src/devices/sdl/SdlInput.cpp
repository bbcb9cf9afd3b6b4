/*
 * Translates one SDL event at a time: Handle records key presses, touches and pointer samples in
 * the InputState and returns what the shell itself should do. Pointer positions become drawable
 * pixels with y up, then canvas units through viewport_, so SetGeometry has to be called with each
 * new window size for them to land right. Some state lives on between events: the held mouse
 * button, the finger slots, and for each pad the stick and D-pad positions from which flicks are
 * read.
 */
#include "devices/sdl/SdlInput.h"

#include <algorithm>

// MousePixels divides by the window size, so it is kept at 1 or more; a drawable of 0 is allowed.
// The viewport is refitted here so that canvas positions follow the same size.
void SdlInput::SetGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowW_ = std::max(1, windowWidth);
    windowH_ = std::max(1, windowHeight);
    drawableW_ = std::max(0, drawableWidth);
    drawableH_ = std::max(0, drawableHeight);
    viewport_ = CanvasViewport::Fit(drawableW_, drawableH_);
}

std::optional<int> SdlInput::KeyFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<int>(key);  // SDL letters are lower-case ASCII
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int>(key);
    switch (key) {
        case SDLK_KP_7: return KeyCode::W;
        case SDLK_KP_9: return KeyCode::D;
        case SDLK_KP_1: return KeyCode::A;
        case SDLK_KP_3: return KeyCode::S;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Enter;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_F11: return KeyCode::F11;
        case SDLK_F12: return KeyCode::F12;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return KeyCode::Minus;
        // Plus shares its code with the equals key, so the key works with or without Shift.
        case SDLK_EQUALS:
        case SDLK_PLUS:
        case SDLK_KP_PLUS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        default: return std::nullopt;
    }
}

std::optional<int> SdlInput::PadKeyFor(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return KeyCode::PadA;
        case SDL_CONTROLLER_BUTTON_B: return KeyCode::PadB;
        case SDL_CONTROLLER_BUTTON_X: return KeyCode::PadX;
        case SDL_CONTROLLER_BUTTON_Y: return KeyCode::PadY;
        case SDL_CONTROLLER_BUTTON_START: return KeyCode::PadStart;
        case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::PadBack;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::PadRight;
        default: return std::nullopt;
    }
}

SdlInput::~SdlInput() { CloseGamepads(); }

// Runs from the destructor as well; emptying the list keeps a second call from closing a handle
// twice.
void SdlInput::CloseGamepads() {
    for (Pad& p : pads_)
        if (p.controller) SDL_GameControllerClose(p.controller);
    pads_.clear();
}

SdlInput::Pad* SdlInput::FindPad(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return &p;
    return nullptr;
}

// Sends up to two key codes for one press: the button's own, and a diagonal flick when the D-pad
// completes one. Releases send no button code but still update the held bits. Up and then Right
// gives dpad 1, then 1 | 8 = 9, which reads as the point (1, 1); opposite directions cancel to 0.
void SdlInput::PadButton(const SDL_ControllerButtonEvent& e, bool down, InputState& input) {
    Pad* pad = FindPad(e.which);
    if (down)
        if (std::optional<int> code = PadKeyFor(e.button)) input.PressKey(*code);
    if (pad == nullptr) return;
    int bit = 0;
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: bit = 1; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: bit = 2; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: bit = 4; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: bit = 8; break;
        default: return;
    }
    pad->dpad = down ? (pad->dpad | bit) : (pad->dpad & ~bit);
    // Two D-pad directions held together are a diagonal, read like the stick.
    const Vector2 at{(pad->dpad & 8 ? 1.0f : 0.0f) - (pad->dpad & 4 ? 1.0f : 0.0f),
                     (pad->dpad & 1 ? 1.0f : 0.0f) - (pad->dpad & 2 ? 1.0f : 0.0f)};
    if (std::optional<int> flick = pad->dpadFlick.Move(at)) input.PressKey(*flick);
}

// SDL measures the mouse in window units from the top left. With a 720x1280 window and a 1440x2560
// drawable, (100, 200) scales to (200, 400) and flips to (200, 2160).
Vector2 SdlInput::MousePixels(int x, int y) const {
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return {static_cast<float>(x) * sx, static_cast<float>(drawableH_) - static_cast<float>(y) * sy};
}

// SDL gives touch positions as fractions of the window, y down: (0.5, 0.25) on a 720x1280 drawable
// becomes (360, 960).
Vector2 SdlInput::FingerPixels(float x, float y) const {
    return {x * static_cast<float>(drawableW_), (1.0f - y) * static_cast<float>(drawableH_)};
}

int SdlInput::FingerSlot(SDL_FingerID finger, bool create) { return fingers_.Slot(finger, create); }

void SdlInput::ReleaseFinger(SDL_FingerID finger) {
    fingers_.Lift(finger);
}

// Mouse samples carry pointerId -1 and touches their slot of 0 or more, so the two never collide.
void SdlInput::Sample(InputState& input, PointerSample::Kind kind, int pointerId, Vector2 pixels) const {
    PointerSample s;
    s.kind = kind;
    s.pointerId = pointerId;
    s.pixels = pixels;
    s.canvas = viewport_.ToCanvas(pixels);
    input.AddPointerSample(s);
}

// Changes to input are made before the action is returned, so one event can serve both: Escape
// presses the game's key and also returns Back.
SdlInput::Action SdlInput::Handle(const SDL_Event& e, InputState& input) {
    switch (e.type) {
        case SDL_QUIT: return Action::Quit;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A drag cut off by a focus change would otherwise stay held forever.
                if (mouseHeld_) {
                    // With the flag cleared, the real release that may still arrive matches the
                    // held state and is dropped by the check under the button events.
                    mouseHeld_ = false;
                    input.MouseButton(false);
                }
                return Action::FocusLost;
            }
            return Action::None;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return Action::None;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseHeld_) return Action::None;  // a release whose press we never saw
            mouseHeld_ = down;
            input.MouseButton(down);
            Sample(input, down ? PointerSample::Kind::Down : PointerSample::Kind::Up, -1,
                   MousePixels(e.button.x, e.button.y));
            return Action::None;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return Action::None;
            Sample(input, PointerSample::Kind::Move, -1, MousePixels(e.motion.x, e.motion.y));
            return Action::None;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vector2 pixels = FingerPixels(e.tfinger.x, e.tfinger.y);
            const int id = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return Action::None;  // motion or lift of a finger that went down elsewhere
            if (e.type == SDL_FINGERDOWN) {
                input.SetTouch(id, TouchPhase::Began, pixels);
                Sample(input, PointerSample::Kind::Down, id, pixels);
            } else if (e.type == SDL_FINGERMOTION) {
                input.SetTouch(id, TouchPhase::Moved, pixels);
                Sample(input, PointerSample::Kind::Move, id, pixels);
            } else {
                input.SetTouch(id, TouchPhase::Ended, pixels);
                Sample(input, PointerSample::Kind::Up, id, pixels);
                // Freed last, because the Ended touch and the Up sample still carry this slot.
                ReleaseFinger(e.tfinger.fingerId);
            }
            return Action::None;
        }
        // Here which is a device index, while the removal, button and axis events carry the
        // instance id. Pads are therefore stored under the instance id asked for after opening.
        case SDL_CONTROLLERDEVICEADDED: {
            if (!SDL_IsGameController(e.cdevice.which)) return Action::None;
            SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
            if (controller == nullptr) return Action::None;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (FindPad(id) != nullptr) {
                // SDL counts opens of the same controller, so this close undoes only the second
                // open and the stored handle stays valid.
                SDL_GameControllerClose(controller);  // reported twice: at start and as added
                return Action::None;
            }
            Pad pad;
            pad.id = id;
            pad.controller = controller;
            pads_.push_back(pad);
            return Action::None;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            for (Pad& p : pads_)
                if (p.id == e.cdevice.which && p.controller) SDL_GameControllerClose(p.controller);
            // Comes after the closing loop, because the entries hold the handles it needs.
            std::erase_if(pads_, [&e](const Pad& p) { return p.id == e.cdevice.which; });
            return Action::None;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadButton(e.cbutton, e.type == SDL_CONTROLLERBUTTONDOWN, input);
            return Action::None;
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = FindPad(e.caxis.which);
            if (pad == nullptr) return Action::None;
            // SDL's axes run -32768 to 32767, y down.
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad->stick.x = v;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad->stick.y = -v;
            else
                return Action::None;
            // Each axis comes in its own event, so the stick keeps the other axis's last value:
            // full right and then full up gives (1, 0) and then (1, 1).
            if (std::optional<int> flick = pad->stickFlick.Move(pad->stick)) input.PressKey(*flick);
            return Action::None;
        }
        case SDL_TEXTINPUT: {
            if (!textWanted_) return Action::None;
            // UTF-8 in, code points out.
            const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
            // The top bits of the lead byte give the length, and a byte that cannot lead is
            // skipped alone. For the bytes C3 A9, C3 >> 5 is 6, so length is 2; C3 & 1F leaves 3,
            // and (3 << 6) | 29 gives E9, code point 233.
            while (*p) {
                int length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 0;
                if (length == 0) {
                    ++p;
                    continue;
                }
                int code = length == 1 ? *p : *p & (0x7F >> length);
                int k = 1;
                // Stops at the first byte that is not a continuation, the terminating zero
                // included, so a cut-off sequence never reads past the end. It is dropped, and
                // decoding goes on at the byte that broke it.
                for (; k < length && (p[k] >> 6) == 0x2; ++k) code = (code << 6) | (p[k] & 0x3F);
                if (k == length) input.PressKey(KeyCode::kTyped + code);
                p += k;
            }
            return Action::None;
        }
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Alt+Enter returns before any key press, so the game never sees that Enter.
            if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))
                return e.key.repeat ? Action::None : Action::ToggleFullscreen;
            // A held key is one swipe, not a stream; Backspace repeats in a text field.
            if (e.key.repeat && !(textWanted_ && key == SDLK_BACKSPACE)) return Action::None;
            // Tested before KeyFor, which knows no modifiers and would give plain Tab.
            if (key == SDLK_TAB && (e.key.keysym.mod & KMOD_SHIFT) != 0)
                input.PressKey(KeyCode::BackTab);
            else if (std::optional<int> code = KeyFor(key))
                input.PressKey(*code);
            // The key has already gone to the game; these keys get a shell action on top.
            switch (key) {
                case SDLK_F11: return Action::ToggleFullscreen;
                case SDLK_F12: return Action::Screenshot;
                case SDLK_m: return Action::ToggleMute;
                case SDLK_p: return Action::TogglePause;
                case SDLK_ESCAPE: return Action::Back;
                case SDLK_MINUS:
                case SDLK_KP_MINUS: return Action::SoundDown;
                case SDLK_EQUALS:
                case SDLK_PLUS:
                case SDLK_KP_PLUS: return Action::SoundUp;
                case SDLK_LEFTBRACKET: return Action::MusicDown;
                case SDLK_RIGHTBRACKET: return Action::MusicUp;
                default: return Action::None;
            }
        }
        default: return Action::None;
    }
}
