#pragma once
// A one-shot burst of small cubes from the object's position, drawn by the renderer.
//
// The burst plays from the moment its object is switched on and stops when it is switched
// off; switching it on again replays it. There is no enable callback, so a restart is seen
// in Update: an Update that does not follow one in the previous frame starts a new playback.
// (An object switched off and on again between two of its Updates therefore does not replay.)
#include <cstdint>
#include <memory>

#include "platform/Component.h"
#include "platform/Types.h"

class ParticleSystem : public Component {
public:
    ParticleSystem() = default;
    // A copy keeps the burst's settings and starts with no playback of its own.
    ParticleSystem(const ParticleSystem& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ParticleSystem>(*this); }

    int count = 16;           // particles per burst
    float speed = 3.0f;       // initial speed, world units per second
    float lifetime = 0.6f;    // seconds
    float size = 0.12f;       // cube edge, world units
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float gravity = 6.0f;     // downward acceleration, world units per second squared

    void Update() override;

    // Active and updated in this frame or the one before (so a query from another
    // component's Update, before this one's, still sees it).
    bool IsPlaying() const;
    // Game time the current (or last) playback started.
    double PlayStartTime() const { return playStartTime_; }
    // Different for every playback; the renderer derives the particles' directions from it.
    // Taken from a counter of our own: drawing from the game's generator would change the game.
    std::uint32_t Seed() const { return seed_; }

private:
    std::int64_t lastUpdateFrame_ = -1;  // -1: never updated
    double playStartTime_ = 0.0;
    std::uint32_t seed_ = 0;
};
