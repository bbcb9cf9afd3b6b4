#pragma once
// Text through stb_truetype, for where SDL2_ttf is not (the browser): the same DejaVu faces,
// lines laid out by the font's own advances and kerning, sized by the em like the desktop's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/gl/TextRasterizer.h"

class StbTextRasterizer : public TextRasterizer {
public:
    // Empty paths: TextCache::FontPath. A regular face that cannot be read: one warning, and
    // text is skipped; a missing bold face falls back to the regular one.
    explicit StbTextRasterizer(std::filesystem::path regular = {}, std::filesystem::path bold = {});
    ~StbTextRasterizer() override;
    StbTextRasterizer(const StbTextRasterizer&) = delete;
    StbTextRasterizer& operator=(const StbTextRasterizer&) = delete;

    bool HasFont() const override;
    bool Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline, std::uint32_t outlineColor,
                   TextPicture& out) override;

private:
    struct Face;
    // One warning per character the font lacks (a subset font missing what a text needs).
    void NoteMissing(std::uint32_t codePoint);
    std::vector<std::uint32_t> missing_;
    std::unique_ptr<Face> regular_, bold_;
    std::vector<float> coverage_;  // one line's glyphs, reused
    std::vector<std::uint8_t> glyph_;
};
