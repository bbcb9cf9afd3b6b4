#pragma once
// The desktop devices in tests: SDL's offscreen video and dummy audio, set explicitly
// (SDL's own fallback has changed between versions), and one window with a GL context
// shared by the rendering tests.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "devices/sdl/SdlWindow.h"

inline void UseOffscreenSdl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LP_NUM_THREADS", "1", 0);
}

// Null with the reason when this machine cannot make a GL 3.3 context offscreen.
inline std::unique_ptr<SdlWindow> OpenTestWindow(int width, int height, std::string* why) {
    UseOffscreenSdl();
    std::ostringstream notes;
    if (!SdlWindow::StartVideo(notes, why)) return nullptr;
    SdlWindow::Config config;
    config.width = width;
    config.height = height;
    return SdlWindow::Create(config, why);
}
