/*
 * Serves raw 32-bit draws, from a queued script first and the generator after it, and shapes them
 * into floats and indices. Range and Index each take exactly one draw through NextU32, which keeps
 * the draw count and the script position in step. RawFor01 works backwards from a wanted fraction
 * to a raw value.
 */
#include "platform/Random.h"

#include <cmath>

namespace {
// The divisor rounds to 4294967296 as a float, and so does the largest u, which therefore gives
// exactly 1.
float Unit(std::uint32_t u) { return static_cast<float>(u) / 4294967295.0f; }
}  // namespace

Random::Random(std::uint32_t seed) : engine_(seed) {}

void Random::Seed(std::uint32_t seed) {
    engine_.seed(seed);
    draws_ = 0;
}

std::uint32_t Random::NextU32() {
    ++draws_;
    if (scriptNext_ < script_.size()) {
        const std::uint32_t value = script_[scriptNext_++];
        if (scriptNext_ == script_.size()) {
            script_.clear();  // keeps the capacity for the next script
            scriptNext_ = 0;
        }
        return value;
    }
    return static_cast<std::uint32_t>(engine_());
}

float Random::Range(float min, float max) { return min + (max - min) * Unit(NextU32()); }

int Random::Index(int k) {
    const std::uint32_t u = NextU32();
    if (k <= 0) return 0;
    return static_cast<int>(u % static_cast<std::uint32_t>(k));
}

void Random::Script(std::initializer_list<std::uint32_t> raw) { script_.insert(script_.end(), raw.begin(), raw.end()); }

void Random::Script(const std::vector<std::uint32_t>& raw) { script_.insert(script_.end(), raw.begin(), raw.end()); }

std::uint32_t Random::RawFor01(float f) {
    if (!(f > 0.0f)) return 0;  // NaN too
    // Without this, f = 1 would scale to 4294967296, which does not fit in 32 bits.
    if (f >= 1.0f) return 4294967295u;
    // Unit() is monotonic in u, so the closest raw value is next to the exact preimage.
    const double target = static_cast<double>(f) * 4294967296.0;
    const double below = std::floor(target);
    const std::uint32_t lo = static_cast<std::uint32_t>(below);
    const std::uint32_t hi = below >= 4294967295.0 ? lo : lo + 1;
    const double errLo = std::fabs(static_cast<double>(Unit(lo)) - f);
    const double errHi = std::fabs(static_cast<double>(Unit(hi)) - f);
    // For f = 2e-10 the target is about 0.86, so lo is 0 and hi is 1; Unit(1) is about 2.3e-10,
    // which is nearer, and 1 is returned. A tie goes to lo.
    return errHi < errLo ? hi : lo;
}
