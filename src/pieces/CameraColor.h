#pragma once
// Drifts the camera's background colour by small random steps every frame. The colour is
// shared by every CameraColor for the whole run, so the drift carries across scene loads.
#include <memory>

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class CameraColor : public Component {
public:
    Ref<Camera> camera;
    static inline bool init = false;
    static inline Color color{0.0f, 0.0f, 0.0f, 0.0f};

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraColor>(*this); }
    void Start() override;
    void Update() override;

    static void ResetForTests() {
        init = false;
        color = Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
};
