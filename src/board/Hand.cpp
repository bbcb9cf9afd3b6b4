/*
 * Moves the hand in a straight line between two corners of a square. Start fixes the corners from
 * the resting position, SetDirection picks a pair and restarts the clock, and Update interpolates
 * each frame. Start must run before the first stroke, or the corners are still zero.
 */
#include "board/Hand.h"

#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/MathUtil.h"

void Hand::Start() {
    const Vector3 p = transform().position();
    const float d = kHalfStroke;
    pos[0] = p + Vector3(-d, -d, 0.0f);
    pos[1] = p + Vector3(d, d, 0.0f);
    pos[2] = p + Vector3(d, -d, 0.0f);
    pos[3] = p + Vector3(-d, d, 0.0f);
}

void Hand::Update() {
    // Clamping holds the hand at the stroke's end until SetDirection resets t.
    t = Mathf::Clamp01(t + engine().time().deltaTime());
    transform().SetPosition(Mathf::Lerp(posCurrent, posTarget, t));
}

void Hand::SetDirection(SwipeDirection direction) {
    t = 0.0f;
    switch (direction) {
        case SwipeDirection::TOP_LEFT:
            posCurrent = pos[2];
            posTarget = pos[3];
            break;
        case SwipeDirection::BOTTOM_RIGHT:
            posCurrent = pos[3];
            posTarget = pos[2];
            break;
        case SwipeDirection::TOP_RIGHT:
            posCurrent = pos[0];
            posTarget = pos[1];
            break;
        case SwipeDirection::BOTTOM_LEFT:
            posCurrent = pos[1];
            posTarget = pos[0];
            break;
        default: break;
    }
    // Jumps to the start now, so the old position isn't shown until the next Update.
    transform().SetPosition(posCurrent);
}

bool Hand::enabled() const {
    const Image* image = gameObject().GetComponent<Image>();
    return image != nullptr && image->enabled;
}

void Hand::Retire() {
    SetEnabled(false);
    retired_ = true;
}

void Hand::SetEnabled(bool value) {
    // Once retired, only hiding still takes effect.
    if (retired_ && value) return;
    if (Image* image = gameObject().GetComponent<Image>()) image->enabled = value;
}
