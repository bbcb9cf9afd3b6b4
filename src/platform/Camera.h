#pragma once
// The orthographic camera the renderer looks through, placed by its object's transform.
#include <memory>

#include "platform/Component.h"
#include "platform/Types.h"

class Engine;

class Camera : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Camera>(*this); }

    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    float orthographicSize = 5.0f;  // half the view's height, world units

    // The first active camera tagged "MainCamera", else the first active camera (creation
    // order); null when no camera is active.
    static Camera* main(Engine& engine);
};
