/*
 * Squashes the head while a touch is held, springs it back and turns it when the touch ends in a
 * swipe, and sways it in between. Start records the resting pose that the later tweens move
 * between, so it has to run before a swipe. `eulerAngles` is the link between the swipe methods
 * and Update: OnSwipe stores a new heading there, and the next Update sways around it.
 */
#include "pieces/MainCharacterHead.h"

#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/TweenRunner.h"

namespace {
constexpr float kSway = 20.0f;       // degrees either side of the heading
constexpr float kSwayRate = 0.5f;    // pingpong units per second: 2 s each way
}  // namespace

void MainCharacterHead::Start() {
    scaleUp = transform().localScale();
    // With a resting scale of 1 and a height of 2, the squashed scale is 0.8 and the squashed
    // height 2 - 0.4 = 1.6.
    scaleDown = Vector3(scaleUp.x, 0.8f * scaleUp.y, scaleUp.z);
    posUp = transform().position();
    // The head rides on the squashing body, so it drops twice as far.
    posDown = Vector3(posUp.x, posUp.y + (scaleUp.y - scaleDown.y) * -2.0f, posUp.z);
    eulerAngles = transform().eulerAngles();
}

void MainCharacterHead::Update() {
    // At 0 s the yaw is heading - 20, at 1 s the heading itself, at 2 s heading + 20, and at 4 s
    // it is back. The angle is worked out afresh from the heading, so no error builds up.
    const float s = Mathf::PingPong(engine().time().time() * kSwayRate, 1.0f);
    const float yaw = Mathf::Lerp(eulerAngles.y - kSway, eulerAngles.y + kSway, s);
    transform().SetEulerAngles(Vector3(eulerAngles.x, yaw, eulerAngles.z));
}

bool MainCharacterHead::HeadingOf(SwipeDirection direction, Vector3& heading) {
    switch (direction) {
        case SwipeDirection::TOP_LEFT: heading = Vector3(0.0f, 0.0f, 0.0f); return true;
        case SwipeDirection::BOTTOM_RIGHT: heading = Vector3(0.0f, -180.0f, 0.0f); return true;
        case SwipeDirection::TOP_RIGHT: heading = Vector3(0.0f, 90.0f, 0.0f); return true;
        case SwipeDirection::BOTTOM_LEFT: heading = Vector3(0.0f, -90.0f, 0.0f); return true;
        // Leaves `heading` untouched, which is why OnSwipe can pass `eulerAngles` itself and
        // ignore the result.
        default: return false;
    }
}

void MainCharacterHead::ScaleTo(Vector3 scale, Vector3 pos) {
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = kPoseTime});
    Tween::MoveLocalY(gameObject(), pos.y, TweenOptions{.duration = kPoseTime});
}

void MainCharacterHead::ScaleDown() { ScaleTo(scaleDown, posDown); }
void MainCharacterHead::ScaleUp() { ScaleTo(scaleUp, posUp); }

void MainCharacterHead::OnSwipeBegin() {
    swiping = true;
    ScaleTo(scaleDown, posDown);
}

void MainCharacterHead::OnSwipe(SwipeDirection direction) {
    if (!swiping) return;
    // Cleared here so that the OnSwipeEnd that follows does nothing; that one springs the head
    // back only when no swipe came.
    swiping = false;
    ScaleTo(scaleUp, posUp);
    HeadingOf(direction, eulerAngles);
}

void MainCharacterHead::OnSwipeEnd() {
    if (!swiping) return;
    swiping = false;
    ScaleTo(scaleUp, posUp);
}

void MainCharacterHead::Swipe(SwipeDirection direction) {
    OnSwipeBegin();
    OnSwipe(direction);
    OnSwipeEnd();
}
