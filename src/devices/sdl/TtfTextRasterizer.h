#pragma once
// The desktop's text: SDL2_ttf with the DejaVu faces (TextCache::FontPath).
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/gl/TextRasterizer.h"

class TtfTextRasterizer : public TextRasterizer {
public:
    TtfTextRasterizer();  // without a font: one warning, and text is skipped
    ~TtfTextRasterizer() override;
    TtfTextRasterizer(const TtfTextRasterizer&) = delete;
    TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

    bool HasFont() const override { return !regularPath_.empty(); }
    bool Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline, std::uint32_t outlineColor,
                   TextPicture& out) override;

private:
    // A font object per weight, outline and size: setting the size, weight or outline of one
    // throws away every glyph it has loaded and measured, so objects shared between sizes
    // loaded each text's glyphs afresh (a HUD draws its score and gems at two sizes, so a
    // score counting up paid that twice a frame). The least used go past kFaces.
    struct Face {
        bool bold = false;
        int outline = 0;
        int pixelSize = 0;
        TTF_Font* font = nullptr;
        std::uint64_t used = 0;
        bool digitsLoaded = false;
    };
    static constexpr std::size_t kFaces = 16;
    // `number`: the text is digits only, and a face that draws one loads all ten digits at
    // once. A new glyph costs its outline and bitmap (the outline's stroke most of all), and a
    // score counting up would otherwise meet new digits frame after frame.
    TTF_Font* FaceFor(bool bold, int pixelSize, int outline, bool number);

    std::string regularPath_, boldPath_;  // empty: no such face (no bold: the regular, emboldened)
    std::vector<Face> faces_;
    std::uint64_t uses_ = 0;
    std::string scratch_;
    std::vector<float> coverage_;  // a wrapped text's glyphs, for its stroke
};
