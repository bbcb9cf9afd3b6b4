#pragma once
// The page's touches, mouse and keys. The browser calls in between frames; what it reports
// waits in a queue and goes into the engine's input when the frame polls (drawable pixels,
// y up, and canvas units through the letterbox, as on the desktop). Touch handlers keep the
// browser from scrolling, zooming or sending the same touch again as a mouse.
#include <cstdint>
#include <string>
#include <vector>

#include "devices/gl/CanvasViewport.h"
#include "platform/FingerSlots.h"
#include "platform/InputState.h"

class WebInput {
public:
    // What the page itself does with an event, besides what the game sees.
    enum class Action { None, TogglePause, Back, ToggleMute, Hidden, Shown, Tap };

    WebInput() = default;
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Starts listening on the canvas (and the window for keys).
    void Listen(const std::string& canvasSelector);
    // The canvas in page pixels and its drawable in pixels.
    void SetGeometry(double cssWidth, double cssHeight, int drawableWidth, int drawableHeight);

    // Moves what arrived since the last call into `input`; the page's own actions come back.
    std::vector<Action>& Drain(InputState& input);

    // The engine's key code for a KeyboardEvent.key; nothing for keys the game has no use for.
    static int KeyFor(const std::string& key);

    // Called from the browser's handlers.
    enum class Kind : std::uint8_t { TouchStart, TouchMove, TouchEnd, MouseDown, MouseMove, MouseUp, Key, Text, Blur, Hide, Show };
    struct Event {
        Kind kind;
        long id;       // the touch's identifier
        double x, y;   // page pixels inside the canvas, y down
        int key;       // engine key code; Text: the character's code point
    };
    // Typed characters are passed on (as KeyCode::kTyped codes) only while a field is open.
    void SetTextWanted(bool wanted) { textWanted_ = wanted; }
    void Push(const Event& e) { queue_.push_back(e); }

private:
    Vector2 Pixels(double x, double y) const;
    int FingerSlot(long id, bool create);
    void Sample(InputState& input, PointerSample::Kind kind, int pointerId, Vector2 pixels) const;

    double cssW_ = 360.0, cssH_ = 640.0;
    int drawableW_ = 360, drawableH_ = 640;
    CanvasViewport viewport_ = CanvasViewport::Fit(360, 640);
    bool mouseHeld_ = false;
    bool textWanted_ = false;
    bool listening_ = false;
    std::string selector_;
    FingerSlots<long> fingers_;  // the browser's touch ids to small ones
    std::vector<Event> queue_;
    std::vector<Action> actions_;
};
