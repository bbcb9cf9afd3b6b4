#include "platform/Camera.h"

#include "platform/Engine.h"

Camera* Camera::main(Engine& engine) {
    Camera* firstActive = nullptr;
    for (Component* c : engine.Components()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* camera = dynamic_cast<Camera*>(c);
        if (!camera) continue;
        if (camera->gameObject().CompareTag("MainCamera")) return camera;
        if (!firstActive) firstActive = camera;
    }
    return firstActive;
}
