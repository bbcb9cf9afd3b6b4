#pragma once
// A gem pickup: spins about its vertical axis, one turn every 5 s.
// Remove plays the burst, shrinks the gem and takes it away.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ParticleSystem.h"

class GameObject;

class Gem : public Component {
public:
    static constexpr float kTurnTime = 5.0f;
    static constexpr float kShrinkTime = 0.25f;
    static constexpr float kRemoveDelay = 0.5f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Gem>(*this); }

    Ref<ParticleSystem> particle;

    void Start() override;
    void Remove();

protected:
    // Starts the endless turn of `spinner` and hides the burst.
    void StartSpin(GameObject& spinner);
};
