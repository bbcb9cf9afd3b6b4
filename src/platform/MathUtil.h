#pragma once
// Small float helpers with the behaviour the game's tuning was written against
// (clamped lerps, halves rounded to even, a triangle-wave PingPong).
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Types.h"

namespace Mathf {

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// Triangle wave 0 -> length -> 0 with period 2 * length. Even in x: PingPong(-x) == PingPong(x).
inline float PingPong(float x, float length) {
    if (!(length > 0.0f)) return 0.0f;
    const float period = 2.0f * length;
    // Wrap into [0, period] with floor, not fmod: fmod keeps the sign of x and would break
    // the wave for x < 0. The clamp catches rounding at the period's edge.
    const float t = Clamp(x - std::floor(x / period) * period, 0.0f, period);
    return length - std::fabs(t - length);
}

inline float Lerp(float a, float b, float k) { return a + (b - a) * Clamp01(k); }

inline Vector2 Lerp(Vector2 a, Vector2 b, float k) { return {Lerp(a.x, b.x, k), Lerp(a.y, b.y, k)}; }

inline Vector3 Lerp(Vector3 a, Vector3 b, float k) {
    return {Lerp(a.x, b.x, k), Lerp(a.y, b.y, k), Lerp(a.z, b.z, k)};
}

inline Color Lerp(Color a, Color b, float k) {
    return {Lerp(a.r, b.r, k), Lerp(a.g, b.g, k), Lerp(a.b, b.b, k), Lerp(a.a, b.a, k)};
}

// Nearest integer, halves to the even neighbour. Written out rather than std::nearbyint so
// the result does not depend on the thread's rounding mode. Saturates outside int range.
inline int RoundToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v < -2147483648.0f) return std::numeric_limits<int>::min();
    const float below = std::floor(v);
    const float frac = v - below;  // exact for every float
    float r = below;
    if (frac > 0.5f || (frac == 0.5f && std::fmod(below, 2.0f) != 0.0f)) r = below + 1.0f;
    return static_cast<int>(r);
}

inline float Sqrt(float v) { return std::sqrt(v); }

// Equal within a relative 1e-6, or within 8 float epsilons near zero.
inline bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::fmax(1e-6f * scale, 1.1920929e-7f * 8.0f);
}

// Spreads consecutive integers over the whole 32-bit range (the finaliser of MurmurHash3), so
// neighbouring seeds give unrelated values: per-playback seeds, per-particle directions.
inline std::uint32_t MixBits(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

}  // namespace Mathf
