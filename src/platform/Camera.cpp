/*
 * Chooses the camera to look through in one pass over the engine's registered cameras.
 */
#include "platform/Camera.h"

#include "platform/Engine.h"

Camera* Camera::main(Engine& engine) {
    Camera* firstActive = nullptr;
    const auto& cameras = engine.Registered<Camera>();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        auto* camera = static_cast<Camera*>(cameras[i].typed);
        if (!camera->isActiveAndEnabled()) continue;
        if (camera->gameObject().CompareTag("MainCamera")) return camera;
        // Only remembered, not returned: a tagged camera may still follow in the list.
        if (!firstActive) firstActive = camera;
    }
    return firstActive;
}
