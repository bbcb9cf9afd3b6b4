#pragma once
// Text rasterised by SDL2_ttf into GL textures, kept while the text's version and pixel size
// stay the same (re-rasterising every frame costs a visible slice of the frame). Entries not
// drawn for a while are freed.
#include <epoxy/gl.h>

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TextCache {
public:
    struct Entry {
        std::uint64_t version = 0;
        int pixelSize = 0;
        int align = 0;
        int outline = 0;            // pixels of outline drawn round the glyphs
        std::uint32_t outlineColor = 0;
        GLuint texture = 0;
        int width = 0, height = 0;  // texture pixels
        std::int64_t lastUsed = 0;
    };

    // The regular DejaVu face, unless $SHUNT_FONT names another; empty when none is found.
    static std::filesystem::path FontPath(bool bold);

    TextCache();  // needs a current GL context; without a font, text is skipped (one warning)
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool HasFont() const { return regular_ != nullptr; }
    // The texture for this text; `align` 0 left, 1 centre, 2 right for lines of different
    // width. Null for empty text or no font. With `outline` pixels (single lines only; 0 for
    // none) the glyphs get a stroke of that width in `outlineColor` (0xRRGGBB), drawn into
    // the texture once so that drawing it costs no more than plain text.
    const Entry* Get(std::uint64_t version, std::string_view text, int pixelSize, bool bold, int align, std::int64_t frame,
                     int outline = 0, std::uint32_t outlineColor = 0);
    // Frees what was not used since `frame` − keepFrames.
    void Trim(std::int64_t frame, std::int64_t keepFrames = 120);
    std::size_t Size() const { return entries_.size(); }

private:
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
    std::vector<Entry> entries_;
    std::string scratch_;
};
