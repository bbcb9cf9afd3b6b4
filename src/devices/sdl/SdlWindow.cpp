/*
 * Starts SDL video, with the offscreen driver as a fallback, and opens a window with an OpenGL 3.3
 * core context. StartVideo has to succeed before Create, which asks the running driver whether it
 * is offscreen to choose the default size and vsync. On failure both give the reason through why,
 * if the caller passed one. Afterwards the object tracks the last size the window had outside
 * fullscreen, noted on creation, before entering fullscreen and through NoteResize.
 */
#include "devices/sdl/SdlWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "platform/UIRect.h"

namespace {
// A variable that is set but empty counts as not set.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool SdlWindow::StartVideo(std::ostream& err, std::string* why, bool offscreenFallback) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const bool noDisplay = !Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY");
    if (!noDisplay && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    // When the driver that failed was already the offscreen one, the fallback would only repeat
    // it. The hint can be null, which strcmp does not accept.
    if (!noDisplay && std::strcmp(SDL_GetHint(SDL_HINT_VIDEODRIVER) ? SDL_GetHint(SDL_HINT_VIDEODRIVER) : "", "offscreen") == 0) {
        if (why) *why = std::string("the offscreen video driver failed: ") + SDL_GetError();
        return false;
    }
    if (!offscreenFallback) {
        if (why) *why = "no display found; give --seconds, --frames or --screenshot to run offscreen";
        return false;
    }
    err << "shunt: no display found, rendering offscreen\n";
    // Override priority beats a driver named in the environment, which may be the one that just
    // failed.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (why) *why = std::string("cannot start video, not even offscreen: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlWindow::Offscreen() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") == 0;
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const Config& config, std::string* why) {
    int w = config.width, h = config.height;
    if (w <= 0 || h <= 0) {
        // Offscreen frames are the canvas itself; on a screen, a portrait window that fits.
        w = static_cast<int>(UIRect::kWidth);
        h = static_cast<int>(UIRect::kHeight);
        SDL_Rect usable;
        if (!Offscreen() && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
            // A usable height of 1040 allows at most 936, and 936 then gives a width of 526.
            h = std::min(h, usable.h * 9 / 10);
            w = h * 9 / 16;
        }
    }
    // SDL reads these when the window and context are created, so they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // From here on every early return destroys win, whose destructor frees whatever was made so
    // far.
    std::unique_ptr<SdlWindow> win(new SdlWindow());
    win->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win->window_) {
        if (why) *why = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(win->window_, 180, 320);
    win->context_ = SDL_GL_CreateContext(win->window_);
    if (!win->context_) {
        if (why) *why = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->window_, win->context_);
    // epoxy reports 10 * major + minor, so 3.3 is 33, and it needs the context to be current.
    if (epoxy_gl_version() < 33) {
        if (why) *why = "OpenGL 3.3 is needed, this driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                        std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    win->vsync_ = !Offscreen() && SDL_GL_SetSwapInterval(1) == 0;
    if (!win->vsync_) SDL_GL_SetSwapInterval(0);
    win->windowedW_ = w;
    win->windowedH_ = h;
    if (config.fullscreen) win->SetFullscreen(true);
    return win;
}

SdlWindow::~SdlWindow() {
    // The context goes before its window; either can be null after a failed Create.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void SdlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }
void SdlWindow::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void SdlWindow::SetWindowSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    NoteResize();
}

bool SdlWindow::Minimised() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void SdlWindow::SetFullscreen(bool on) {
    if (on == fullscreen_) return;
    // The windowed size has to be read before the switch, after which the window has the desktop's
    // size.
    if (on) NoteResize();
    // Desktop fullscreen: no mode switch, so toggling is instant and the desktop stays sharp.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void SdlWindow::NoteResize() {
    if (fullscreen_ || Minimised()) return;
    // fullscreen_ changes only once SDL's call has returned, so SDL's own flags are checked too in
    // case a switch is already under way.
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w > 0 && h > 0) {
        windowedW_ = w;
        windowedH_ = h;
    }
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }
