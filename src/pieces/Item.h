#pragma once
// A pickup left on a cleared cell: bobs up and down in step with the game clock, and gives
// one point to the piece or a pushed block that touches it.
// Remove plays the burst, shrinks the pickup and takes it away.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ParticleSystem.h"
#include "platform/Types.h"

class Collider;
class ScoreCounter;

class Item : public Component {
public:
    static constexpr float kShrinkTime = 0.25f;
    static constexpr float kRemoveDelay = 0.5f;
    static constexpr int kScore = 1;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Item>(*this); }

    float distance = 0.0f;  // half the bobbing travel, world units
    float speed = 0.0f;     // one way up or down takes 1 / speed seconds
    Ref<ParticleSystem> particle;
    Ref<ScoreCounter> score;  // set in the template
    Vector3 posDown{0.0f};
    Vector3 posUp{0.0f};

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void Remove();

private:
    // The collider stays on while the pickup shrinks: later contacts must not pay again.
    bool collected_ = false;
};
