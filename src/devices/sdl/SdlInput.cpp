#include "devices/sdl/SdlInput.h"

#include <algorithm>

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
        default: return std::nullopt;
    }
}

Vector2 SdlInput::MousePixels(int x, int y) const {
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return {static_cast<float>(x) * sx, static_cast<float>(drawableH_) - static_cast<float>(y) * sy};
}

Vector2 SdlInput::FingerPixels(float x, float y) const {
    return {x * static_cast<float>(drawableW_), (1.0f - y) * static_cast<float>(drawableH_)};
}

int SdlInput::FingerSlot(SDL_FingerID finger, bool create) {
    for (const auto& [id, slot] : fingers_)
        if (id == finger) return slot;
    if (!create) return -2;
    // The smallest id not in use, so ids stay small and a lifted finger's id is reused.
    int slot = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [slot](const auto& f) { return f.second == slot; })) ++slot;
    fingers_.emplace_back(finger, slot);
    return slot;
}

void SdlInput::ReleaseFinger(SDL_FingerID finger) {
    std::erase_if(fingers_, [finger](const auto& f) { return f.first == finger; });
}

void SdlInput::Sample(InputState& input, PointerSample::Kind kind, int pointerId, Vector2 pixels) const {
    PointerSample s;
    s.kind = kind;
    s.pointerId = pointerId;
    s.pixels = pixels;
    s.canvas = viewport_.ToCanvas(pixels);
    input.AddPointerSample(s);
}

SdlInput::Action SdlInput::Handle(const SDL_Event& e, InputState& input) {
    switch (e.type) {
        case SDL_QUIT: return Action::Quit;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A drag cut off by a focus change would otherwise stay held forever.
                if (mouseHeld_) {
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
                ReleaseFinger(e.tfinger.fingerId);
            }
            return Action::None;
        }
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))
                return e.key.repeat ? Action::None : Action::ToggleFullscreen;
            if (e.key.repeat) return Action::None;  // a held key is one swipe, not a stream
            if (std::optional<int> code = KeyFor(key)) input.PressKey(*code);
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
