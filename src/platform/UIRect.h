#pragma once
// A UI element's rectangle on the screen-space canvas.
//
// The canvas is portrait, kWidth × kHeight canvas units, origin bottom-left, y up. The
// element is centred on its object's world position (x, y) and scaled by its world scale,
// so the ordinary transform tweens move and grow UI too.
#include <memory>

#include "platform/Component.h"
#include "platform/Types.h"

class UIRect : public Component {
public:
    static constexpr float kWidth = 720.0f;
    static constexpr float kHeight = 1280.0f;

    UIRect() = default;
    explicit UIRect(Vector2 rectSize, int drawOrder = 0) : size(rectSize), order(drawOrder) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<UIRect>(*this); }

    Vector2 size{100.0f, 100.0f};  // canvas units, before scaling
    int order = 0;                 // draw and hit order: higher is on top

    // Centre on the canvas.
    Vector2 Center() const;
    // Size on the canvas after the world scale (never negative).
    Vector2 ScaledSize() const;
    // Bottom-left corner inclusive, top-right exclusive, so a rect scaled to nothing
    // contains nothing and neighbours never both contain a shared edge.
    bool Contains(Vector2 canvasPoint) const;
    // The whole canvas, with the same edge rule.
    static bool OnCanvas(Vector2 canvasPoint);
};
