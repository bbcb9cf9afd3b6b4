#pragma once
// Turns drags over its screen region into at most one diagonal swipe per drag, the keys
// W, D, A and S (and a gamepad's diagonal flicks) into swipes, and the press and release of the first touch or the primary
// mouse button into onSwipeBegin / onSwipeEnd. It knows nothing of the board: the scene binds
// the subscribers. Starts switched off; the countdown switches it on.
#include <memory>

#include "input/SwipeDirection.h"
#include "input/SwipeEvent.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Types.h"

class Engine;

class SwipeControl : public Component {
public:
    // Canvas units a drag must travel on either axis before it counts as a swipe: the same
    // share of the board at every window size (100 window pixels at 720 x 1280).
    static constexpr float kThreshold = 100.0f;

    // While a panel that covers the game is open (pause, settings, help), nothing swipes.
    // Kept in the engine; the panels set it.
    static bool& held(Engine& engine);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<SwipeControl>(*this); }

    bool enable = false;
    SimpleEvent onSwipeBegin;
    SwipeEvent onSwipe;
    SimpleEvent onSwipeEnd;

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void Update() override;

    // The direction a drag accumulated so far points to; NONE while an axis is exactly 0.
    static SwipeDirection DirectionOf(Vector2 accumulated);

private:
    struct Hold {
        bool held = false;
    };
    bool proceed = false;
    Vector2 delta{0.0f, 0.0f};
};
