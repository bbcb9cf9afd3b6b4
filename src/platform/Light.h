#pragma once
// A light for the renderer, placed and aimed by its object's transform (a directional light
// shines along the object's forward axis).
#include <memory>

#include "platform/Component.h"
#include "platform/Types.h"

class Light : public Component {
public:
    enum class Type { Directional, Point };

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Light>(*this); }

    Type type = Type::Point;
    bool enabled = true;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 3.0f;  // world units; point lights only
};
