#pragma once
// Turns a text into white glyphs on a transparent RGBA picture (the shader tints them), the
// one part of drawing text that differs between the desktop (SDL2_ttf) and the browser
// (stb_truetype).
#include <cstdint>
#include <string_view>
#include <vector>

struct TextPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first, width * 4 bytes each
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // False when no font could be opened: text is skipped then.
    virtual bool HasFont() const = 0;
    // `align` 0 left, 1 centre, 2 right for lines of different width. With `outline` pixels
    // the glyphs stand on a stroke of that width in `outlineColor` (0xRRGGBB),
    // the picture growing by `outline` on every side. False when nothing could be drawn.
    virtual bool Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline,
                           std::uint32_t outlineColor, TextPicture& out) = 0;
};
