#pragma once
// A gem pickup: spins about its vertical axis, one turn every 5 s, and gives five points to
// the piece or a pushed block that touches it.
// Remove plays the burst, shrinks the gem and takes it away.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ParticleSystem.h"

class Collider;
class GameObject;
class ScoreCounter;

class Gem : public Component {
public:
    static constexpr float kTurnTime = 5.0f;
    static constexpr float kShrinkTime = 0.25f;
    static constexpr float kRemoveDelay = 0.5f;
    static constexpr int kScore = 5;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Gem>(*this); }

    Ref<ScoreCounter> score;  // set in the template
    Ref<ParticleSystem> particle;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Remove();

protected:
    // Starts the endless turn of `spinner` and hides the burst.
    void StartSpin(GameObject& spinner);
    // The collection rule shared by both gems: on the first contact by the piece or a block,
    // adds the reward, sounds unless the score reaches the next level, and removes the gem.
    void Collect(const Collider& other, int points, int gems, const char* kind);

private:
    // The collider stays on while the gem shrinks: later contacts must not pay again.
    bool collected_ = false;
};
