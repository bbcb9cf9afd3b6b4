#pragma once
// The desktop window with its OpenGL 3.3 core context: resizable, high-DPI aware (the
// drawable is measured in pixels), fullscreen on request. Without a display SDL's offscreen
// driver stands in, so frames are still drawn and screenshots still work.
#include <SDL2/SDL.h>

#include <iosfwd>
#include <memory>
#include <string>

class SdlWindow {
public:
    struct Config {
        int width = 0;  // 0: a portrait size that fits the screen
        int height = 0;
        bool fullscreen = false;
        std::string title = "Shunt";
    };

    // Starts SDL's video. With no display (no DISPLAY or WAYLAND_DISPLAY and no driver
    // asked for, or the display cannot be opened) says so on `err` in one line and uses the
    // offscreen driver. False with the reason when no video at all can be had, or when there
    // is no display and `offscreenFallback` is off (nobody could see the window).
    static bool StartVideo(std::ostream& err, std::string* why, bool offscreenFallback = true);
    // True when the offscreen driver is in use.
    static bool Offscreen();

    // Null with the reason when the window or its GL context cannot be made.
    static std::unique_ptr<SdlWindow> Create(const Config& config, std::string* why);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* Handle() const { return window_; }
    void DrawableSize(int& width, int& height) const;
    void WindowSize(int& width, int& height) const;
    void SetWindowSize(int width, int height);
    bool Minimised() const;
    bool Fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    // The size to remember: the window's own size when it last was not fullscreen.
    int WindowedWidth() const { return windowedW_; }
    int WindowedHeight() const { return windowedH_; }
    // Call on resize events, so the windowed size stays current.
    void NoteResize();
    bool Vsync() const { return vsync_; }
    void Swap();

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool fullscreen_ = false;
    bool vsync_ = false;
    int windowedW_ = 0, windowedH_ = 0;
};
