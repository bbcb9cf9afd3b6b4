/*
 * Adds up the canvas deltas of one drag and raises onSwipe once the sum reaches kThreshold on
 * either axis. OnBeginDrag restarts the sum and settles whether the drag may count; OnDrag relies
 * on both, so it needs OnBeginDrag to have run first. Update polls touch, mouse and keys on its
 * own and leaves the drag state alone.
 */
#include "input/SwipeControl.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/InputState.h"

SwipeDirection SwipeControl::DirectionOf(Vector2 accumulated) {
    // Only the signs count; which axis is longer does not.
    if (accumulated.x > 0.0f && accumulated.y > 0.0f) return SwipeDirection::TOP_RIGHT;
    // A sum of (120, -3) ends here, although the drag was almost level.
    if (accumulated.x > 0.0f && accumulated.y < 0.0f) return SwipeDirection::BOTTOM_RIGHT;
    if (accumulated.x < 0.0f && accumulated.y > 0.0f) return SwipeDirection::TOP_LEFT;
    if (accumulated.x < 0.0f && accumulated.y < 0.0f) return SwipeDirection::BOTTOM_LEFT;
    return SwipeDirection::NONE;
}

bool& SwipeControl::held(Engine& engine) { return engine.State<Hold>().held; }

void SwipeControl::OnBeginDrag(const PointerEventData& data) {
    // A drag that begins switched off stays inert to its end.
    proceed = !enable || held(engine());
    delta = data.canvasDelta;
}

void SwipeControl::OnDrag(const PointerEventData& data) {
    if (proceed) return;
    delta += data.canvasDelta;
    // Each axis is tested alone, not the length: (80, 80) is still too short, while (100, 0)
    // passes and then waits below for a sign on y.
    if (std::fabs(delta.x) < kThreshold && std::fabs(delta.y) < kThreshold) return;
    const SwipeDirection direction = DirectionOf(delta);
    // An axis still exactly at 0: a later move of this drag may yet decide it.
    if (direction == SwipeDirection::NONE) return;
    // Set before raising, so a further OnDrag of the same drag returns at once, even if a
    // subscriber causes it.
    proceed = true;
    onSwipe.Raise(direction);
}


void SwipeControl::Update() {
    if (!enable || held(engine())) return;
    const InputState& input = engine().input();
    if (input.touchCount() > 0) {
        switch (input.GetTouch(0).phase) {
            case TouchPhase::Began: onSwipeBegin.Raise(); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: onSwipeEnd.Raise(); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: break;
        }
    }
    if (input.GetMouseButtonDown()) onSwipeBegin.Raise();
    if (input.GetMouseButtonUp()) onSwipeEnd.Raise();
    struct KeySwipe {
        int key;
        SwipeDirection direction;
    };
    static constexpr KeySwipe kKeys[] = {
        {KeyCode::W, SwipeDirection::TOP_LEFT},
        {KeyCode::D, SwipeDirection::TOP_RIGHT},
        {KeyCode::A, SwipeDirection::BOTTOM_LEFT},
        {KeyCode::S, SwipeDirection::BOTTOM_RIGHT},
        {KeyCode::PadTopLeft, SwipeDirection::TOP_LEFT},
        {KeyCode::PadTopRight, SwipeDirection::TOP_RIGHT},
        {KeyCode::PadBottomLeft, SwipeDirection::BOTTOM_LEFT},
        {KeyCode::PadBottomRight, SwipeDirection::BOTTOM_RIGHT},
    };
    // There is no early exit: two keys going down in one frame raise two swipes, in table order.
    for (const KeySwipe& k : kKeys)
        if (input.GetKeyDown(k.key)) onSwipe.Raise(k.direction);
}
