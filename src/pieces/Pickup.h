#pragma once
// What the pickups on the board share: a reward for the piece or a pushed block that touches
// one first, a burst, a shrink and a delayed removal.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ParticleSystem.h"

class Collider;
class ScoreCounter;

class Pickup : public Component {
public:
    static constexpr float kShrinkTime = 0.25f;
    static constexpr float kRemoveDelay = 0.5f;

    Ref<ScoreCounter> score;  // set in the template
    Ref<ParticleSystem> particle;

    // Plays the burst, shrinks the pickup and takes it away.
    void Remove();

protected:
    // On the first contact by the piece or a block: adds the points (and gems) to the run,
    // sounds unless the score reaches the next level (the level-up is heard instead), traces
    // the collection under `kind` and removes the pickup. Later contacts pay nothing.
    void Collect(const Collider& other, int points, int gems, const char* kind);

private:
    // The collider stays on while the pickup shrinks: later contacts must not pay again.
    bool collected_ = false;
};
