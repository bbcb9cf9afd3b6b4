/*
 * Derives a UI rectangle's centre and size from its object's world transform, and tests points
 * against that rectangle or the whole canvas.
 */
#include "platform/UIRect.h"

#include <cmath>

#include "platform/Transform.h"

Vector2 UIRect::Center() const {
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

Vector2 UIRect::ScaledSize() const {
    const Vector3 s = transform().lossyScale();
    // A mirrored scale would otherwise swap the edges Contains derives from this, and no point
    // would pass.
    return {std::fabs(size.x * s.x), std::fabs(size.y * s.y)};
}

bool UIRect::Contains(Vector2 canvasPoint) const {
    const Vector2 c = Center();
    const Vector2 half = ScaledSize() * 0.5f;
    return canvasPoint.x >= c.x - half.x && canvasPoint.x < c.x + half.x && canvasPoint.y >= c.y - half.y &&
           canvasPoint.y < c.y + half.y;
}

bool UIRect::OnCanvas(Vector2 canvasPoint) {
    return canvasPoint.x >= 0.0f && canvasPoint.x < kWidth && canvasPoint.y >= 0.0f && canvasPoint.y < kHeight;
}
