#pragma once
// The page's canvas with its WebGL 2 context. Its backing store follows the canvas's CSS size
// times the device pixel ratio, so a phone draws at its real resolution.
#include <emscripten/html5.h>

#include <memory>
#include <string>

class WebCanvas {
public:
    // Null with the reason when the browser gives no WebGL 2 context.
    static std::unique_ptr<WebCanvas> Create(const std::string& selector, std::string* why);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Matches the backing store to the canvas's size on the page; true when it changed.
    bool Measure();
    int Width() const { return width_; }    // drawable pixels
    int Height() const { return height_; }
    double CssWidth() const { return cssWidth_; }  // page pixels, what pointer events use
    double CssHeight() const { return cssHeight_; }
    const std::string& Selector() const { return selector_; }
    // What the browser says it draws with (ANGLE's SwiftShader, a GPU).
    std::string RendererName() const;

private:
    explicit WebCanvas(std::string selector) : selector_(std::move(selector)) {}
    std::string selector_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 0.0, cssHeight_ = 0.0;
};
