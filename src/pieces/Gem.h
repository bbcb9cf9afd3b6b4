#pragma once
// A gem pickup: spins about its vertical axis, one turn every 5 s, and gives five points to
// the piece or a pushed block that touches it.
#include <memory>

#include "pieces/Pickup.h"

class Collider;
class GameObject;

class Gem : public Pickup {
public:
    static constexpr float kTurnTime = 5.0f;
    static constexpr int kScore = 5;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Gem>(*this); }

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

protected:
    // Starts the endless turn of `spinner` and hides the burst.
    void StartSpin(GameObject& spinner);
};
