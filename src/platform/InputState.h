#pragma once
// What the input devices reported for the current frame. Devices fill it before the
// frame runs; the per-frame flags are cleared when the next frame's polling begins.
#include <cstdint>
#include <vector>

#include "platform/Types.h"

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 pixels{};  // window pixels, x right, y up
};

// Key codes: lower-case ASCII for letters and digits; named keys above 255.
// Gamepad buttons and flicks, the window's loss of focus and typed characters come in as key
// codes too, so the game reads every device through one layer and a replay keeps them all.
namespace KeyCode {
constexpr int W = 'w', A = 'a', S = 's', D = 'd', M = 'm', P = 'p';
constexpr int Escape = 27, Enter = 13, Space = ' ', Tab = 9, Backspace = 8;
constexpr int Minus = '-', Equals = '=', LeftBracket = '[', RightBracket = ']';
constexpr int F11 = 300, F12 = 301, Keypad1 = 311, Keypad3 = 313, Keypad7 = 317, Keypad9 = 319;
constexpr int Up = 320, Down = 321, Left = 322, Right = 323;
constexpr int BackTab = 324;  // Shift+Tab
constexpr int PadA = 400, PadB = 401, PadX = 402, PadY = 403, PadStart = 404, PadBack = 405;
constexpr int PadUp = 410, PadDown = 411, PadLeft = 412, PadRight = 413;
// The stick or the D-pad pushed into a diagonal (see StickFlick).
constexpr int PadTopLeft = 420, PadTopRight = 421, PadBottomLeft = 422, PadBottomRight = 423;
constexpr int FocusLost = 430;
// A typed character: kTyped + its code point (only while the game asks for text).
constexpr int kTyped = 0x10000;
constexpr bool IsTyped(int code) { return code >= kTyped && code <= kTyped + 0x10FFFF; }
}  // namespace KeyCode

// One pointer update (mouse or touch) for the pointer dispatch.
struct PointerSample {
    enum class Kind : std::uint8_t { Down, Move, Up } kind = Kind::Down;
    int pointerId = 0;   // -1 for the mouse, the finger id for touches
    Vector2 pixels{};    // window pixels, x right, y up
    Vector2 canvas{};    // canvas units (see UI), x right, y up
};

struct PointerEventData {
    int pointerId = 0;
    Vector2 position{};  // window pixels, x right, y up
    Vector2 delta{};     // movement since the previous pointer update, pixels, x right, y up
    Vector2 canvasDelta{};  // the same movement in canvas units
};

class InputState {
public:
    // Start of a frame's polling: forget what happened last frame.
    void BeginFrame() {
        mouseDown_ = mouseUp_ = false;
        keysDown_.clear();
        samples_.clear();
        // Ended touches are reported for one frame only; the rest become stationary.
        std::size_t out = 0;
        for (std::size_t i = 0; i < touches_.size(); ++i) {
            Touch t = touches_[i];
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
            t.phase = TouchPhase::Stationary;
            touches_[out++] = t;
        }
        touches_.resize(out);
    }

    // Device side.
    void PressKey(int key) { keysDown_.push_back(key); }
    void MouseButton(bool down) {
        if (down) {
            mouseDown_ = true;
            mouseHeld_ = true;
        } else {
            mouseUp_ = true;
            mouseHeld_ = false;
        }
    }
    void SetTouch(int fingerId, TouchPhase phase, Vector2 pixels) {
        for (auto& t : touches_)
            if (t.fingerId == fingerId) {
                // A touch that began this frame stays "began" for the frame.
                if (!(t.phase == TouchPhase::Began && phase == TouchPhase::Moved)) t.phase = phase;
                t.pixels = pixels;
                return;
            }
        touches_.push_back(Touch{fingerId, phase, pixels});
    }
    void AddPointerSample(const PointerSample& s) { samples_.push_back(s); }
    // A replay puts back a frame's input as it was recorded.
    void Restore(bool mouseDown, bool mouseUp, bool mouseHeld, const std::vector<int>& keys,
                 const std::vector<Touch>& touches, const std::vector<PointerSample>& samples) {
        mouseDown_ = mouseDown;
        mouseUp_ = mouseUp;
        mouseHeld_ = mouseHeld;
        keysDown_.assign(keys.begin(), keys.end());
        touches_.assign(touches.begin(), touches.end());
        samples_.assign(samples.begin(), samples.end());
    }

    // Game side.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int i) const { return touches_.at(static_cast<std::size_t>(i)); }
    bool GetMouseButtonDown() const { return mouseDown_; }
    bool GetMouseButtonUp() const { return mouseUp_; }
    bool GetMouseButton() const { return mouseHeld_; }
    bool GetKeyDown(int key) const {
        for (int k : keysDown_)
            if (k == key) return true;
        return false;
    }
    const std::vector<int>& KeysDown() const { return keysDown_; }
    const std::vector<PointerSample>& PointerSamples() const { return samples_; }

    InputState() {
        keysDown_.reserve(16);
        samples_.reserve(64);
        touches_.reserve(10);
    }

private:
    bool mouseDown_ = false, mouseUp_ = false, mouseHeld_ = false;
    std::vector<int> keysDown_;
    std::vector<Touch> touches_;
    std::vector<PointerSample> samples_;
};
