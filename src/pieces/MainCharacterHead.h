#pragma once
// The piece's head: squashes at a touch, springs back and turns to the swiped direction,
// and sways 20 degrees either side of its heading all the time.
#include <memory>

#include "input/SwipeDirection.h"
#include "platform/Component.h"
#include "platform/Types.h"

class MainCharacterHead : public Component {
public:
    static constexpr float kPoseTime = 0.15f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<MainCharacterHead>(*this); }

    Vector3 scaleUp{1.0f};
    Vector3 scaleDown{1.0f};
    Vector3 posUp{0.0f};
    Vector3 posDown{0.0f};
    Vector3 eulerAngles{0.0f};  // the heading, degrees
    bool swiping = false;

    void Start() override;
    void Update() override;

    void OnSwipeBegin();
    void OnSwipe(SwipeDirection direction);
    void OnSwipeEnd();
    // Begin, swipe and end in one go: the tutorial turns the head without a touch.
    void Swipe(SwipeDirection direction);

    void ScaleTo(Vector3 scale, Vector3 pos);
    void ScaleDown();
    void ScaleUp();

    // The heading a swipe turns to; false for NONE (the heading stays).
    static bool HeadingOf(SwipeDirection direction, Vector3& heading);
};
