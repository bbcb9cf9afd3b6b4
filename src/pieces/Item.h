#pragma once
// A pickup left on a cleared cell: bobs up and down in step with the game clock.
// Remove plays the burst, shrinks the pickup and takes it away.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ParticleSystem.h"
#include "platform/Types.h"

class Item : public Component {
public:
    static constexpr float kShrinkTime = 0.25f;
    static constexpr float kRemoveDelay = 0.5f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Item>(*this); }

    float distance = 0.0f;  // half the bobbing travel, world units
    float speed = 0.0f;     // one way up or down takes 1 / speed seconds
    Ref<ParticleSystem> particle;
    Vector3 posDown{0.0f};
    Vector3 posUp{0.0f};

    void Start() override;
    void Update() override;
    void Remove();
};
