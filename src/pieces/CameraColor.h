#pragma once
// Drifts the camera's background colour by small random steps every frame. The colour is
// shared by every CameraColor of the running game (its engine), so the drift carries across
// scene loads.
#include <memory>

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class Engine;

class CameraColor : public Component {
public:
    Ref<Camera> camera;
    static bool& init(Engine& engine);
    static Color& color(Engine& engine);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraColor>(*this); }
    void Start() override;
    void Update() override;

private:
    // Kept in the engine.
    struct Shared {
        bool init = false;
        Color color{0.0f, 0.0f, 0.0f, 0.0f};
    };
};
