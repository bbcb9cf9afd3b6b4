#pragma once
// A line (or lines) of text on the UI canvas, centred in its object's UIRect (or on its
// object's position when it has none).
//
// The renderer rasterises text into textures and keeps them while Version() stays the same,
// so what goes into the raster (text, size, weight) is changed through setters.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Types.h"

class Text : public Component {
public:
    enum class Align { Left, Center, Right };

    Text();
    explicit Text(std::string initialText, float size = 48.0f);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }

    bool enabled = true;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Align align = Align::Center;
    // A dark line round every glyph keeps the text readable on whatever it is drawn over
    // (the background drifts through every colour); width in canvas units, 0: none. The
    // renderer draws a single line's outline opaque.
    Color outline{0.03f, 0.03f, 0.06f, 1.0f};
    float outlineWidth = 3.0f;

    const std::string& text() const { return text_; }
    float fontSize() const { return fontSize_; }  // canvas units
    bool bold() const { return bold_; }
    // Setting the value it already has keeps the version (and the renderer's texture).
    void SetText(std::string value);
    void SetFontSize(float size);
    void SetBold(bool value);

    // Names the current text, size and weight: a new value after every change, unique in the
    // program, so it can key a texture cache on its own. A copy keeps its original's version,
    // which is right since the raster is the same.
    std::uint64_t Version() const { return version_; }

private:
    void Bump();

    std::string text_;
    float fontSize_ = 48.0f;
    bool bold_ = false;
    std::uint64_t version_ = 0;
};
