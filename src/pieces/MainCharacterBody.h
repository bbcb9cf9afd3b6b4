#pragma once
// The piece's body: squashes at a touch and springs back at the swipe or the release.
#include <memory>

#include "input/SwipeDirection.h"
#include "platform/Component.h"
#include "platform/Types.h"

class MainCharacterBody : public Component {
public:
    static constexpr float kPoseTime = 0.15f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<MainCharacterBody>(*this); }

    Vector3 scaleUp{1.0f};
    Vector3 scaleDown{1.0f};
    Vector3 posUp{0.0f};
    Vector3 posDown{0.0f};
    bool swiping = false;

    void Start() override;

    void OnSwipeBegin();
    void OnSwipe(SwipeDirection direction);
    void OnSwipeEnd();
    void SwipeEnd();

    void ScaleTo(Vector3 scale, Vector3 pos);
    void ScaleDown();
    void ScaleUp();
};
