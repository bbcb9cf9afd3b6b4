#pragma once
// A pickup left on a cleared cell: bobs up and down in step with the game clock, and gives
// one point to the piece or a pushed block that touches it.
#include <memory>

#include "pieces/Pickup.h"
#include "platform/Types.h"

class Collider;

class Item : public Pickup {
public:
    static constexpr int kScore = 1;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Item>(*this); }

    float distance = 0.0f;  // half the bobbing travel, world units
    float speed = 0.0f;     // one way up or down takes 1 / speed seconds
    Vector3 posDown{0.0f};
    Vector3 posUp{0.0f};

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
};
