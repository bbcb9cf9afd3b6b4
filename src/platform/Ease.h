#pragma once
// Easing curves as pure functions of normalised time.
#include <cmath>

enum class Ease { Linear, EaseOutBack, EaseOutExpo };

namespace Easing {
inline float Evaluate(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::EaseOutBack: {
            constexpr float s = 1.70158f;
            const float u = t - 1.0f;
            return u * u * ((s + 1.0f) * u + s) + 1.0f;
        }
        case Ease::EaseOutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    }
    return t;
}
}  // namespace Easing
