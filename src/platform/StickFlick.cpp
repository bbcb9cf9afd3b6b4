/*
 * Clamps each axis, then gives a flick only while armed; firing disarms it until the stick's
 * length falls below kBack.
 */
#include "platform/StickFlick.h"

#include <algorithm>
#include <cmath>

#include "platform/InputState.h"

std::optional<int> StickFlick::Move(Vector2 position) {
    const float x = std::clamp(position.x, -1.0f, 1.0f);
    const float y = std::clamp(position.y, -1.0f, 1.0f);
    const float length = std::sqrt(x * x + y * y);
    if (!armed_) {
        if (length < kBack) armed_ = true;
        return std::nullopt;
    }
    if (length < kOut) return std::nullopt;
    const float ax = std::fabs(x), ay = std::fabs(y);
    // Stays armed here: x 0.8, y 0.1 gives nothing as 0.1 < 0.216, yet rolling on to y 0.4 fires.
    if (std::min(ax, ay) < kDiagonal * std::max(ax, ay)) return std::nullopt;
    armed_ = false;
    if (y > 0.0f) return x < 0.0f ? KeyCode::PadTopLeft : KeyCode::PadTopRight;
    return x < 0.0f ? KeyCode::PadBottomLeft : KeyCode::PadBottomRight;
}
