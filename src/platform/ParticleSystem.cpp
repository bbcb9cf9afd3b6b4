#include "platform/ParticleSystem.h"

#include "platform/Engine.h"

namespace {
// Playbacks started so far in one engine: each gets a seed of its own.
struct ParticlePlaybacks {
    std::uint32_t count = 0;
};

// Spreads consecutive counter values over the whole range, so neighbouring playbacks do
// not get similar directions (the 32-bit finaliser of MurmurHash3).
std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}
}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      count(other.count),
      speed(other.speed),
      lifetime(other.lifetime),
      size(other.size),
      color(other.color),
      gravity(other.gravity) {}

void ParticleSystem::Update() {
    const std::int64_t frame = engine().time().frameCount();
    if (lastUpdateFrame_ < 0 || lastUpdateFrame_ + 1 != frame) {
        playStartTime_ = engine().time().timePrecise();
        seed_ = Mix(++engine().State<ParticlePlaybacks>().count);
    }
    lastUpdateFrame_ = frame;
}

bool ParticleSystem::IsPlaying() const {
    if (!isActiveAndEnabled() || lastUpdateFrame_ < 0) return false;
    return lastUpdateFrame_ + 1 >= engine().time().frameCount();
}
