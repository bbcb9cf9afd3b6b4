#pragma once
// Turns SDL's events into the engine's input state: mouse and touch as pointer samples
// (drawable pixels y up, and canvas units through the letterbox), keys as key codes.
//
// Touches arrive a second time from SDL as mouse events marked SDL_TOUCH_MOUSEID; those are
// dropped here, or one swipe would count twice.
//
// Gamepads (SDL_GameController, plugged in at any time) become key codes like the keyboard:
// A, B, X, Y, Start, Back and the D-pad as KeyCode::Pad..., and the left stick or the D-pad
// pushed into a diagonal as one flick (StickFlick). Typed text comes in as KeyCode::kTyped
// codes while the game wants text.
#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "devices/gl/CanvasViewport.h"
#include "platform/FingerSlots.h"
#include "platform/InputState.h"
#include "platform/StickFlick.h"

class SdlInput {
public:
    // What the desktop shell itself does with an event, besides what the game sees.
    // The volume keys: "-" and "=" (or the keypad's - and +) for sound, "[" and "]" for music.
    enum class Action {
        None, Quit, ToggleFullscreen, Screenshot, ToggleMute, TogglePause, Back, FocusLost,
        SoundDown, SoundUp, MusicDown, MusicUp
    };

    // Window size in SDL's window units and the drawable in pixels (they differ on high DPI).
    void SetGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    const CanvasViewport& Viewport() const { return viewport_; }

    Action Handle(const SDL_Event& event, InputState& input);

    // Typed characters are passed on only while a text field is open.
    void SetTextWanted(bool wanted) { textWanted_ = wanted; }
    // Gamepads plugged in before the window opened (SDL also reports them as added).
    int OpenGamepads() const { return static_cast<int>(pads_.size()); }
    // Closes every gamepad opened here (before SDL_Quit).
    void CloseGamepads();
    ~SdlInput();

    // The engine's key code for a gamepad button; nothing for buttons the game has no use for.
    static std::optional<int> PadKeyFor(std::uint8_t button);

    // The engine's key code for an SDL key; keypad 7, 9, 1 and 3 are the diagonal swipes and
    // read as W, D, A and S. Nothing for keys the game has no use for.
    static std::optional<int> KeyFor(SDL_Keycode key);

private:
    Vector2 MousePixels(int x, int y) const;
    Vector2 FingerPixels(float x, float y) const;
    int FingerSlot(SDL_FingerID finger, bool create);
    void ReleaseFinger(SDL_FingerID finger);
    void Sample(InputState& input, PointerSample::Kind kind, int pointerId, Vector2 pixels) const;

    int windowW_ = 720, windowH_ = 1280;
    int drawableW_ = 720, drawableH_ = 1280;
    CanvasViewport viewport_ = CanvasViewport::Fit(720, 1280);
    void PadButton(const SDL_ControllerButtonEvent& e, bool down, InputState& input);
    bool mouseHeld_ = false;
    bool textWanted_ = false;
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;
        Vector2 stick{};
        int dpad = 0;  // held D-pad directions, one bit each: up, down, left, right
        StickFlick stickFlick;
        StickFlick dpadFlick;
    };
    Pad* FindPad(SDL_JoystickID id);
    std::vector<Pad> pads_;
    FingerSlots<SDL_FingerID> fingers_;  // SDL's finger ids to small ones
};
