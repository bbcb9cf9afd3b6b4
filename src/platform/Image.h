#pragma once
// A filled rectangle on the UI canvas, covering its object's UIRect: a plain colour, or a
// sprite the renderer knows by name ("hand", "panel", ...) tinted by the colour.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Types.h"

class Image : public Component {
public:
    Image() = default;
    explicit Image(Color tint, std::string spriteName = {}) : color(tint), sprite(std::move(spriteName)) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }

    bool enabled = true;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;         // empty: a plain rectangle
    float cornerRadius = 0.0f;  // canvas units, before scaling
};
