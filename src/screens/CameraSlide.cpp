/*
 * Moves the main camera one frame's step along y at a fixed speed and tells the caller whether to
 * keep going.
 */
#include "screens/CameraSlide.h"

#include "platform/Camera.h"
#include "platform/Engine.h"

namespace {
constexpr float kSlideSpeed = 25.0f;  // world units per second
}  // namespace

SlideStep SlideCamera(Engine& engine, float toY, bool up) {
    Camera* camera = Camera::main(engine);
    if (camera == nullptr) return SlideStep::NoCamera;
    Vector3 p = camera->transform().position();
    // Being exactly at toY counts as arrived. A step may overshoot toY, and the next call then
    // puts the camera back on it.
    if (up ? !(p.y < toY) : !(p.y > toY)) {
        p.y = toY;
        camera->transform().SetPosition(p);
        return SlideStep::Arrived;
    }
    const float by = kSlideSpeed * engine.time().deltaTime();
    p.y = up ? p.y + by : p.y - by;
    camera->transform().SetPosition(p);
    return SlideStep::Moving;
}
