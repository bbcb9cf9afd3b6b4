#pragma once
// What the game asks of the program around it, kept in the engine (engine.State<AppControl>())
// and read by the frame loops after each frame: to stop, to switch fullscreen, to send typed
// text. The loops write back what the window did on its own (F11), so the game shows it right.
struct AppControl {
    // Esc on the bare menu: the run ends after this frame.
    bool quit = false;
    // The window's fullscreen state; `fullscreenChanged` asks the window to follow it.
    bool fullscreen = false;
    bool fullscreenChanged = false;
    // A text field is open: the window turns typing into KeyCode::kTyped codes.
    bool wantsText = false;
};
