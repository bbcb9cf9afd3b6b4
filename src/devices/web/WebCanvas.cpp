/*
 * Creates a WebGL 2 context on the canvas a selector names and keeps its backing store in step
 * with the page. Create makes the context current and measures once, so a canvas it returns
 * already has a size; later changes are picked up when Measure is called again.
 */
#include "devices/web/WebCanvas.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

std::unique_ptr<WebCanvas> WebCanvas::Create(const std::string& selector, std::string* why) {
    std::unique_ptr<WebCanvas> canvas(new WebCanvas(selector));
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_FALSE;  // a phone's fill rate goes to the pixels, not to samples
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
    canvas->context_ = emscripten_webgl_create_context(selector.c_str(), &attributes);
    // A handle of zero or less is an error code. Returning null also destroys the canvas object,
    // whose destructor then has no context to destroy.
    if (canvas->context_ <= 0) {
        if (why) *why = "this browser gives no WebGL 2 context (error " + std::to_string(canvas->context_) + ")";
        return nullptr;
    }
    emscripten_webgl_make_context_current(canvas->context_);
    canvas->Measure();
    return canvas;
}

WebCanvas::~WebCanvas() {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebCanvas::Measure() {
    double cssW = 0.0, cssH = 0.0;
    emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    // Stored before the early return, since the page size can change while the product does not:
    // 360 at ratio 3 and 540 at ratio 2 both give 1080.
    cssWidth_ = std::max(1.0, cssW);
    cssHeight_ = std::max(1.0, cssH);
    // Setting a canvas's size clears it even when the size is the same, so an unchanged one is
    // left alone.
    if (w == width_ && h == height_) return false;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(selector_.c_str(), w, h);
    return true;
}

std::string WebCanvas::RendererName() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r ? r : "";
}
