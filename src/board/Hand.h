#pragma once
// The tutorial's pointing hand: draws a one-second stroke across a 200-unit square around
// its start position for each demonstrated swipe.
#include <array>
#include <memory>

#include "input/SwipeDirection.h"
#include "platform/Component.h"
#include "platform/Types.h"

class Hand : public Component {
public:
    static constexpr float kHalfStroke = 100.0f;  // canvas units from the start position

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Hand>(*this); }

    void Start() override;
    void Update() override;

    // Starts a one-second stroke for the direction; NONE replays the previous stroke.
    void SetDirection(SwipeDirection direction);

    // Whether the hand's picture (the Image on its object) is drawn; independent of activation.
    bool enabled() const;
    void SetEnabled(bool value);
    // The demonstration is over (PLAY was pressed): the hand stays hidden whatever the
    // tutorial still does while the board slides away.
    void Retire();

    Vector3 StrokeStart() const { return posCurrent; }
    Vector3 StrokeEnd() const { return posTarget; }

private:
    std::array<Vector3, 4> pos{};  // lower left, upper right, lower right, upper left
    Vector3 posCurrent{0.0f};
    Vector3 posTarget{0.0f};
    float t = 0.0f;
    bool retired_ = false;
};
