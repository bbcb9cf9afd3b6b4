/*
 * Start records the local height, and Update sets y to that base plus a sine of at most 0.1,
 * rereading x and z so movement along them is kept.
 */
#pragma once
// Demonstration piece: bobs up and down every frame.
#include <cmath>
#include <memory>

#include "platform/Engine.h"

class DemoBob : public Component {
public:
    float phase = 0.0f;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DemoBob>(*this); }
    void Start() override { baseY_ = transform().localPosition().y; }
    void Update() override {
        Vector3 p = transform().localPosition();
        p.y = baseY_ + 0.1f * std::sin(engine().time().time() * 3.0f + phase);
        transform().SetLocalPosition(p);
    }

private:
    float baseY_ = 0.0f;
};
