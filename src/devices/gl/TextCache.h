#pragma once
// Text rasterised into GL textures, kept while the text's version and pixel size stay the
// same (re-rasterising every frame costs a visible slice of the frame). Entries not drawn for
// a while are freed. The glyphs come from the platform's rasterizer.
//
// The pictures share one large texture (an atlas), each with a clear texel all round it, so
// that the renderer can draw a run of texts in one draw: on a software rasteriser each draw
// costs about as much as the pixels of a small text. A picture too large for it gets a
// texture of its own.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "devices/gl/AtlasPacker.h"
#include "devices/gl/Gl.h"
#include "devices/gl/TextRasterizer.h"

class TextCache {
public:
    struct Entry {
        std::uint64_t version = 0;
        int pixelSize = 0;
        int align = 0;
        int outline = 0;            // pixels of outline drawn round the glyphs
        std::uint32_t outlineColor = 0;
        GLuint texture = 0;  // 0: a text with nothing inked; else the atlas or its own
        int width = 0, height = 0;  // the whole line's pixels, as laid out
        // The part of it the texture holds: the inked pixels and a clear one round them (rows
        // from the top). The rest is clear, and a quad over it would only cost shading.
        int inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
        // Where that part lies in the texture: its top left and bottom right corners.
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        // Rectangles of the ink part (texels from its top left, ends excluded) outside which
        // every pixel a filtered read could reach is clear. A text scaled up far (a zoom) is
        // drawn as these alone: the clear texels between and round its glyphs would cost the
        // software rasteriser as much as the inked ones and leave the pixels as they were.
        // None (spanCount 0) when they would take more than kMaxInkSpans.
        struct InkSpan {
            std::uint16_t x0, y0, x1, y1;
        };
        static constexpr int kMaxInkSpans = 128;
        std::array<InkSpan, kMaxInkSpans> spans{};
        int spanCount = 0;
        bool inAtlas = false;
        AtlasPacker::Slot slot{};  // in the atlas: the space it holds there
        std::int64_t lastUsed = 0;
    };

    // The atlas starts this size; when a screen holds more text than fits, so that it fills
    // up again soon after it was emptied, it doubles in height, up to kAtlasMaxHeight.
    static constexpr int kAtlasWidth = 1024, kAtlasHeight = 512, kAtlasMaxHeight = 2048;

    // The regular DejaVu face, unless $SHUNT_FONT (or $SHUNT_FONT_BOLD) names another; empty
    // when none is found.
    static std::filesystem::path FontPath(bool bold);

    // Needs a current GL context; without a rasterizer or a font, text is skipped.
    explicit TextCache(std::unique_ptr<TextRasterizer> rasterizer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool HasFont() const { return rasterizer_ && rasterizer_->HasFont(); }
    // The texture for this text; `align` 0 left, 1 centre, 2 right for lines of different
    // width. Null for empty text or no font. With `outline` pixels (0 for none) the glyphs get
    // a stroke of that width in `outlineColor` (0xRRGGBB), drawn into the texture once so that
    // drawing it costs no more than plain text.
    const Entry* Get(std::uint64_t version, std::string_view text, int pixelSize, bool bold, int align, std::int64_t frame,
                     int outline = 0, std::uint32_t outlineColor = 0);
    // Frees what was not used since `frame` − keepFrames.
    void Trim(std::int64_t frame, std::int64_t keepFrames = 120);
    std::size_t Size() const { return entries_.size(); }
    // The shared texture (0 without a font).
    GLuint Atlas() const { return atlas_; }
    // Called before a full atlas is emptied (or made anew, larger) and painted over, so that
    // draws still to be sent with its pictures go first. Every entry given out before is gone
    // after it.
    void OnAtlasReset(std::function<void()> beforeReset) { beforeReset_ = std::move(beforeReset); }
    std::uint64_t AtlasResets() const { return resets_; }
    std::uint64_t Rasterized() const { return rasterized_; }  // texts made since it was built
    int AtlasHeight() const { return atlasHeight_; }

private:
    // Into the atlas with its clear frame; false when it is too large for it, or the atlas is
    // full and was emptied too lately to empty it again (at its largest): it gets its own.
    bool PlaceInAtlas(Entry& e, std::int64_t frame);
    void MakeAtlas(int height);
    void Free(Entry& e);
    static void FindInkSpans(Entry& e, const std::uint8_t* rgba, int width);

    std::unique_ptr<TextRasterizer> rasterizer_;
    std::vector<Entry> entries_;
    TextPicture picture_;  // reused: a new text costs no fresh buffer once it has grown
    std::vector<std::uint8_t> framed_;  // the ink with its clear frame, as uploaded; reused
    GLuint atlas_ = 0;
    int atlasHeight_ = 0;
    AtlasPacker packer_{kAtlasWidth, kAtlasHeight};
    std::function<void()> beforeReset_;
    std::uint64_t resets_ = 0;
    std::uint64_t rasterized_ = 0;
    std::int64_t lastReset_ = -1000000;  // the frame it was last emptied
};
