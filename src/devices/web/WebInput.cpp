/*
 * Turns browser events into engine input in two steps. The handlers translate each event into a
 * queued Event, and Drain later replays the queue in order into the InputState and returns the
 * actions meant for the page. Positions stay in page pixels until Drain, so SetGeometry has to be
 * current by then. Listen gives the browser a raw pointer to this object, so it must stay at one
 * address until its destructor unregisters the handlers.
 */
#include "devices/web/WebInput.h"

#include <emscripten/html5.h>

#include <algorithm>

namespace {
// Lower case because KeyFor folds letters, so M and m both match.
constexpr int kKeyMute = 'm', kKeyPause = 'p';

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* input = static_cast<WebInput*>(user);
    // A cancelled touch falls through to TouchEnd, so a finger the browser takes away is lifted
    // like any other.
    const WebInput::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? WebInput::Kind::TouchStart
                                : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? WebInput::Kind::TouchMove
                                                                     : WebInput::Kind::TouchEnd;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers this event is not about: with two down and one moving, only
        // the moving one is queued.
        if (!t.isChanged) continue;
        input->Push({kind, t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY), 0});
    }
    return EM_TRUE;  // no scrolling, no zoom, no mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    // Presses and releases count for the main button only; moves pass whatever the button field
    // says.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    auto* input = static_cast<WebInput*>(user);
    const WebInput::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? WebInput::Kind::MouseDown
                                : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? WebInput::Kind::MouseMove
                                                                     : WebInput::Kind::MouseUp;
    input->Push({kind, -1, static_cast<double>(e->targetX), static_cast<double>(e->targetY), 0});
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

// The one character a KeyboardEvent.key holds, or -1 for a named key ("Enter", "Tab").
int OneCharacter(const char* key) {
    const auto* p = reinterpret_cast<const unsigned char*>(key);
    if (*p == 0) return -1;
    // The top bits of the first UTF-8 byte give the length. For the bytes C3 A9, C3 >> 5 is 6, so
    // the length is 2; the mask 0x1F leaves 3, and the next byte makes (3 << 6) | 0x29 = 0xE9.
    const int length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 0;
    if (length == 0) return -1;
    int code = length == 1 ? *p : *p & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        // This also stops at the terminating zero, so a sequence cut short is never read past its
        // end.
        if ((p[k] >> 6) != 0x2) return -1;
        code = (code << 6) | (p[k] & 0x3F);
    }
    // A named key fails here: "Enter" decodes its E, but an n follows instead of the end.
    return p[length] == 0 ? code : -1;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    // Combinations such as Ctrl+R stay with the browser.
    if (e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
    auto* input = static_cast<WebInput*>(user);
    const int typed = OneCharacter(e->key);
    // Queued before the key and before the repeat check, so one press of a letter gives both Text
    // and Key, and holding it goes on giving Text.
    if (typed >= 0x20) input->Push({WebInput::Kind::Text, 0, 0.0, 0.0, typed});
    // A held key is one swipe; Backspace repeats, for a name being typed.
    const bool backspace = std::string(e->key) == "Backspace";
    if (e->repeat && !backspace) return typed >= 0x20 ? EM_TRUE : EM_FALSE;
    int code = WebInput::KeyFor(e->key);
    if (code == KeyCode::Tab && e->shiftKey) code = KeyCode::BackTab;
    // A character without a key code was still queued as Text, so the browser is kept from acting
    // on it too.
    if (code == 0) return typed >= 0x20 ? EM_TRUE : EM_FALSE;
    input->Push({WebInput::Kind::Key, 0, 0.0, 0.0, code});
    return EM_TRUE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    static_cast<WebInput*>(user)->Push({WebInput::Kind::Blur, 0, 0.0, 0.0, 0});
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<WebInput*>(user)->Push(
        {e->hidden ? WebInput::Kind::Hide : WebInput::Kind::Show, 0, 0.0, 0.0, 0});
    return EM_FALSE;
}
}  // namespace

// A null handler removes the registration. Without this the browser would go on calling with a
// pointer to a destroyed object.
WebInput::~WebInput() {
    if (!listening_) return;
    const char* target = selector_.c_str();
    emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
}

void WebInput::Listen(const std::string& canvasSelector) {
    // Kept for the destructor, which must name the same target to unregister.
    selector_ = canvasSelector;
    const char* target = selector_.c_str();
    emscripten_set_touchstart_callback(target, this, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(target, this, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(target, this, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(target, this, EM_FALSE, OnTouch);
    emscripten_set_mousedown_callback(target, this, EM_FALSE, OnMouse);
    emscripten_set_mousemove_callback(target, this, EM_FALSE, OnMouse);
    // A drag released outside the canvas still ends.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    listening_ = true;
}

void WebInput::SetGeometry(double cssWidth, double cssHeight, int drawableWidth, int drawableHeight) {
    // Pixels divides by the page size, so it is held at 1 or more; the drawable size is only
    // multiplied and may be 0.
    cssW_ = std::max(1.0, cssWidth);
    cssH_ = std::max(1.0, cssHeight);
    drawableW_ = std::max(0, drawableWidth);
    drawableH_ = std::max(0, drawableHeight);
    viewport_ = CanvasViewport::Fit(drawableW_, drawableH_);
}

int WebInput::KeyFor(const std::string& key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return c;
        // Upper case becomes lower: 'Q' - 'A' + 'a' is 'q'.
        if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
        if (c >= '0' && c <= '9') return c;
        if (c == ' ') return KeyCode::Space;
        // These five go on to the comparisons below; any other single character has no key code.
        if (c != '-' && c != '=' && c != '+' && c != '[' && c != ']') return 0;
    }
    if (key == "ArrowUp") return KeyCode::Up;
    if (key == "ArrowDown") return KeyCode::Down;
    if (key == "ArrowLeft") return KeyCode::Left;
    if (key == "ArrowRight") return KeyCode::Right;
    if (key == "Enter") return KeyCode::Enter;
    if (key == "Escape") return KeyCode::Escape;
    if (key == "Tab") return KeyCode::Tab;
    if (key == "Backspace") return KeyCode::Backspace;
    if (key == "-") return KeyCode::Minus;
    if (key == "=" || key == "+") return KeyCode::Equals;
    if (key == "[") return KeyCode::LeftBracket;
    if (key == "]") return KeyCode::RightBracket;
    return 0;
}

// Scales page pixels to drawable ones and turns y upward. With a 360 by 640 page and a 1080 by
// 1920 drawable, (100, 40) becomes (300, 1800), as 1920 - 120 is 1800.
Vector2 WebInput::Pixels(double x, double y) const {
    const double sx = static_cast<double>(drawableW_) / cssW_, sy = static_cast<double>(drawableH_) / cssH_;
    return {static_cast<float>(x * sx), static_cast<float>(static_cast<double>(drawableH_) - y * sy)};
}

int WebInput::FingerSlot(long id, bool create) { return fingers_.Slot(id, create); }

void WebInput::Sample(InputState& input, PointerSample::Kind kind, int pointerId, Vector2 pixels) const {
    PointerSample s;
    s.kind = kind;
    s.pointerId = pointerId;
    s.pixels = pixels;
    s.canvas = viewport_.ToCanvas(pixels);
    input.AddPointerSample(s);
}

// The returned list is a member that the next call clears, so it has to be read before then.
std::vector<WebInput::Action>& WebInput::Drain(InputState& input) {
    actions_.clear();
    for (const Event& e : queue_) {
        switch (e.kind) {
            case Kind::TouchStart:
            case Kind::TouchMove:
            case Kind::TouchEnd: {
                const Vector2 pixels = Pixels(e.x, e.y);
                // Only a touch start may claim a new slot; moves and ends look up the one already
                // held.
                const int id = FingerSlot(e.id, e.kind == Kind::TouchStart);
                if (id < 0) break;  // a finger that went down elsewhere
                if (e.kind == Kind::TouchStart) {
                    actions_.push_back(Action::Tap);
                    input.SetTouch(id, TouchPhase::Began, pixels);
                    Sample(input, PointerSample::Kind::Down, id, pixels);
                } else if (e.kind == Kind::TouchMove) {
                    input.SetTouch(id, TouchPhase::Moved, pixels);
                    Sample(input, PointerSample::Kind::Move, id, pixels);
                } else {
                    input.SetTouch(id, TouchPhase::Ended, pixels);
                    Sample(input, PointerSample::Kind::Up, id, pixels);
                    // Freed by the browser's id, and last, so that the slot's number stays taken
                    // until the end has been reported.
                    fingers_.Lift(e.id);
                }
                break;
            }
            case Kind::MouseDown:
            case Kind::MouseUp: {
                const bool down = e.kind == Kind::MouseDown;
                // A second press while the button is held is dropped by the same test, so presses
                // and releases reach the game strictly in turn.
                if (down == mouseHeld_) break;  // a release whose press we never saw
                mouseHeld_ = down;
                if (down) actions_.push_back(Action::Tap);
                input.MouseButton(down);
                // The mouse uses pointer id -1, which no finger can have, since negative slots are
                // dropped above.
                Sample(input, down ? PointerSample::Kind::Down : PointerSample::Kind::Up, -1, Pixels(e.x, e.y));
                break;
            }
            // Moves are sampled with or without a button held.
            case Kind::MouseMove: Sample(input, PointerSample::Kind::Move, -1, Pixels(e.x, e.y)); break;
            case Kind::Text:
                // The code point is added to kTyped. With no field open the character is dropped,
                // but the Key event of the same press still goes through.
                if (textWanted_) input.PressKey(KeyCode::kTyped + e.key);
                break;
            case Kind::Key:
                input.PressKey(e.key);
                // The game has already been given the key; the action comes on top of it, for the
                // page.
                if (e.key == kKeyPause) actions_.push_back(Action::TogglePause);
                if (e.key == kKeyMute) actions_.push_back(Action::ToggleMute);
                if (e.key == KeyCode::Escape) actions_.push_back(Action::Back);
                break;
            case Kind::Blur:
                // A drag cut off by a focus change would otherwise stay held forever.
                if (mouseHeld_) {
                    mouseHeld_ = false;
                    input.MouseButton(false);
                }
                break;
            case Kind::Hide: actions_.push_back(Action::Hidden); break;
            case Kind::Show: actions_.push_back(Action::Shown); break;
        }
    }
    queue_.clear();
    return actions_;
}
