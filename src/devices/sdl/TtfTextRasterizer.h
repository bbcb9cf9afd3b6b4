#pragma once
// The desktop's text: SDL2_ttf with the DejaVu faces (TextCache::FontPath).
#include <SDL2/SDL_ttf.h>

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

    bool HasFont() const override { return regular_ != nullptr; }
    bool Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline, std::uint32_t outlineColor,
                   TextPicture& out) override;

private:
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
    std::string scratch_;
    std::vector<float> coverage_;  // a wrapped text's glyphs, for its stroke
};
