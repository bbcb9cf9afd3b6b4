/*
 * Detects playbacks from gaps between updated frames, giving each a start time and a seed from an
 * engine-wide counter.
 */
#include "platform/ParticleSystem.h"

#include "platform/Engine.h"
#include "platform/MathUtil.h"

namespace {
// Playbacks started so far in one engine: each gets a seed of its own.
struct ParticlePlaybacks {
    std::uint32_t count = 0;
};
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
    // With the last update in frame 10, an Update in frame 11 continues the playback, while one in
    // frame 12 restarts it.
    if (lastUpdateFrame_ < 0 || lastUpdateFrame_ + 1 != frame) {
        playStartTime_ = engine().time().timePrecise();
        // Incremented first, because MixBits maps 0 to 0.
        seed_ = Mathf::MixBits(++engine().State<ParticlePlaybacks>().count);
    }
    lastUpdateFrame_ = frame;
}

bool ParticleSystem::IsPlaying() const {
    if (!isActiveAndEnabled() || lastUpdateFrame_ < 0) return false;
    return lastUpdateFrame_ + 1 >= engine().time().frameCount();
}
