/*
 * Moves the body between two poses that Start works out from its initial scale and position, so
 * Start must come before any pose change. OnSwipe and OnSwipeEnd share SwipeEnd: whichever comes
 * first clears swiping and springs the body back, and the other then does nothing.
 */
#include "pieces/MainCharacterBody.h"

#include "platform/GameObject.h"
#include "platform/TweenRunner.h"

void MainCharacterBody::Start() {
    scaleUp = transform().localScale();
    scaleDown = Vector3(scaleUp.x, 0.8f * scaleUp.y, scaleUp.z);
    posUp = transform().position();
    // A scaleUp.y of 1 squashes to 0.8, so the body sinks by 0.2.
    posDown = Vector3(posUp.x, posUp.y - (scaleUp.y - scaleDown.y), posUp.z);
}

void MainCharacterBody::ScaleTo(Vector3 scale, Vector3 pos) {
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = kPoseTime});
    Tween::MoveLocalY(gameObject(), pos.y, TweenOptions{.duration = kPoseTime});
}

void MainCharacterBody::ScaleDown() { ScaleTo(scaleDown, posDown); }
void MainCharacterBody::ScaleUp() { ScaleTo(scaleUp, posUp); }

void MainCharacterBody::OnSwipeBegin() {
    swiping = true;
    ScaleTo(scaleDown, posDown);
}

void MainCharacterBody::OnSwipe(SwipeDirection /*direction*/) { SwipeEnd(); }
void MainCharacterBody::OnSwipeEnd() { SwipeEnd(); }

void MainCharacterBody::SwipeEnd() {
    if (!swiping) return;
    swiping = false;
    ScaleTo(scaleUp, posUp);
}
