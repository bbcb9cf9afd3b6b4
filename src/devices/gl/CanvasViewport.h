#pragma once
// Where the portrait 9:16 canvas sits in the window: the largest 9:16 rectangle that fits the
// drawable, centred, with bars on the other axis. Pixels are drawable pixels, y up (GL's
// convention), so the same numbers serve glViewport and the pointer mapping.
#include "platform/Types.h"

class CanvasViewport {
public:
    CanvasViewport() = default;
    // A drawable of nothing (a minimised window) gives an empty viewport.
    static CanvasViewport Fit(int drawableWidth, int drawableHeight);

    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return w_; }
    int height() const { return h_; }
    bool Empty() const { return w_ <= 0 || h_ <= 0; }
    // Canvas units per drawable pixel run the other way: pixels per canvas unit.
    float PixelsPerUnit() const;

    // Drawable pixels (y up) to canvas units (y up); points in the bars fall off the canvas.
    Vector2 ToCanvas(Vector2 pixels) const;
    Vector2 ToPixels(Vector2 canvas) const;

private:
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};
