/*
 * Start launches one endless linear tween of a full turn about y, so each restart begins at the
 * orientation where the last one ended.
 */
#pragma once
// Demonstration piece: a looping spin tween.
#include <memory>

#include "platform/Engine.h"
#include "platform/TweenRunner.h"

class DemoSpin : public Component {
public:
    float seconds = 2.0f;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DemoSpin>(*this); }
    void Start() override {
        Tween::RotateBy(gameObject(), Vector3(0.0f, 360.0f, 0.0f),
                        TweenOptions{.duration = seconds, .ease = Ease::Linear, .loop = LoopType::Restart});
    }
};
