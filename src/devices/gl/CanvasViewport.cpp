/*
 * Fits the canvas to the drawable and converts points both ways. Each axis scales by its own
 * rounded pixel size, so canvas edges land exactly on viewport edges.
 */
#include "devices/gl/CanvasViewport.h"

#include <algorithm>
#include <cmath>

#include "platform/UIRect.h"

CanvasViewport CanvasViewport::Fit(int drawableWidth, int drawableHeight) {
    CanvasViewport v;
    if (drawableWidth <= 0 || drawableHeight <= 0) return v;
    // Integer maths on the long side so that a window of exactly 9:16 has no bar at all.
    const long long w = drawableWidth, h = drawableHeight;
    const long long cw = static_cast<long long>(UIRect::kWidth), ch = static_cast<long long>(UIRect::kHeight);
    // Cross products compare the aspect ratios without division. A 1000x2000 drawable is narrower
    // than 9:16, so it keeps width 1000, gets height 1778 (1777.8 rounded) and y 111.
    if (w * ch <= h * cw) {
        v.w_ = drawableWidth;
        // Adding half the divisor rounds to nearest; the minimum of 1 keeps an extremely thin
        // drawable from yielding an empty viewport.
        v.h_ = static_cast<int>(std::max(1LL, (w * ch + cw / 2) / cw));
    } else {
        v.h_ = drawableHeight;
        v.w_ = static_cast<int>(std::max(1LL, (h * cw + ch / 2) / ch));
    }
    v.x_ = (drawableWidth - v.w_) / 2;
    v.y_ = (drawableHeight - v.h_) / 2;
    return v;
}

float CanvasViewport::PixelsPerUnit() const {
    return Empty() ? 0.0f : static_cast<float>(h_) / UIRect::kHeight;
}

Vector2 CanvasViewport::ToCanvas(Vector2 pixels) const {
    // Avoids dividing by zero; the result lies off the canvas.
    if (Empty()) return {-1.0f, -1.0f};
    return {(pixels.x - static_cast<float>(x_)) * UIRect::kWidth / static_cast<float>(w_),
            (pixels.y - static_cast<float>(y_)) * UIRect::kHeight / static_cast<float>(h_)};
}

Vector2 CanvasViewport::ToPixels(Vector2 canvas) const {
    return {static_cast<float>(x_) + canvas.x * static_cast<float>(w_) / UIRect::kWidth,
            static_cast<float>(y_) + canvas.y * static_cast<float>(h_) / UIRect::kHeight};
}
