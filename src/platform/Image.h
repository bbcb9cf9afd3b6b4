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
    // An edge drawn inside the shape's border: an outer line and an inner line, each
    // `edgeWidth` canvas units wide (0: none). A dark and a light line together stand out
    // from any background.
    float edgeWidth = 0.0f;
    Color edgeOuter{0.0f, 0.0f, 0.0f, 1.0f};
    Color edgeInner{1.0f, 1.0f, 1.0f, 1.0f};
    // Drawn over the whole canvas just before the image (alpha 0: nothing): a panel dims
    // what it covers, so it reads as in front.
    Color scrim{0.0f, 0.0f, 0.0f, 0.0f};
};
