/*
 * Turns UTF-8 text into an RGBA picture with stb_truetype. The constructor loads a regular and a
 * bold face; Rasterize then walks the text twice, first to measure the lines and size the picture,
 * then to add each glyph's coverage to one map, which PaintStrokedGlyphs colours. Both walks must
 * decode, kern and advance alike, or lines would no longer fit the measured width. The coverage
 * and glyph buffers are members reused by each call, so calls on one object must not overlap.
 */
#include "devices/gl/StbTextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "devices/gl/TextCache.h"
#include "devices/gl/TextStroke.h"
#include "platform/Log.h"
#include "platform/Quote.h"

namespace {
// Fonts bigger than this are not a font we ship.
constexpr std::streamoff kMaxFontBytes = 8 << 20;
// A transparent pixel round the picture: sampling past the edge sees nothing (GLES clamps to
// the edge, it has no border colour).
constexpr int kMargin = 1;

// The next code point of `s` from `i`; a broken sequence gives U+FFFD and moves one byte.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A
    // stray continuation byte matches none and counts as broken.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return b;
    }
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. C3 A9
    // gives 3, then 3 * 64 + 0x29 = 0xE9.
    std::uint32_t cp = b & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // start. A newline therefore still ends its line.
        if ((c >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}
}  // namespace

// A loaded font file. stb_truetype keeps a pointer into the bytes instead of copying them, so they
// must stay unchanged for as long as info is used.
struct StbTextRasterizer::Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};

    static std::unique_ptr<Face> Open(const std::filesystem::path& path) {
        if (path.empty()) return nullptr;
        // Opened at the end, so that tellg gives the size; a failed tellg returns -1 and is
        // refused with the empty files.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return nullptr;
        const std::streamoff size = in.tellg();
        if (size <= 0 || size > kMaxFontBytes) return nullptr;
        auto face = std::make_unique<Face>();
        face->bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(face->bytes.data()), size)) return nullptr;
        // Index 0 takes the first font of a collection; a plain font file has its only one there,
        // at offset 0.
        const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) return nullptr;
        return face;
    }
};

// An empty path falls back to the one TextCache finds. Without a regular face no text is drawn at
// all, and the bold one is not even tried.
StbTextRasterizer::StbTextRasterizer(std::filesystem::path regular, std::filesystem::path bold) {
    if (regular.empty()) regular = TextCache::FontPath(false);
    if (bold.empty()) bold = TextCache::FontPath(true);
    regular_ = Face::Open(regular);
    if (!regular_) {
        Log::Warning("text disabled: no readable font at " +
                     (regular.empty() ? std::string("DejaVuSans.ttf") : Quote::Quoted(regular.string())));
        return;
    }
    // May stay null: bold text is then drawn with the regular face.
    bold_ = Face::Open(bold);
}

// Defined here because Face is a complete type only in this file.
StbTextRasterizer::~StbTextRasterizer() = default;

// Warns once per code point for the life of the object, however often the text is drawn.
void StbTextRasterizer::NoteMissing(std::uint32_t codePoint) {
    if (std::find(missing_.begin(), missing_.end(), codePoint) != missing_.end()) return;
    missing_.push_back(codePoint);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    Log::Warning(std::string("text: the font has no glyph for ") + name + " (drawn as a box)");
}

bool StbTextRasterizer::HasFont() const { return regular_ != nullptr; }

bool StbTextRasterizer::Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline,
                                  std::uint32_t outlineColor, TextPicture& out) {
    // On false, `out` is left as it was.
    if (!regular_ || text.empty() || pixelSize <= 0) return false;
    const stbtt_fontinfo& font = (bold && bold_ ? bold_ : regular_)->info;
    // Sized by the em, as a point size at 72 dpi is on the desktop.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // The font's descent is negative below the baseline, hence the sign change. Ascent 18.3 and
    // descent -4.2 pixels give a base of 19 and a line height of 24; a gap of 0.6 makes the line
    // skip 25.
    const int base = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    const int lineHeight = base + static_cast<int>(std::ceil(static_cast<float>(-descent) * scale));
    const int lineSkip = lineHeight + static_cast<int>(std::lround(static_cast<float>(gap) * scale));

    // Lines and their widths first, then the glyphs into one coverage map.
    struct Line {
        std::size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    // Runs at least once, and a trailing newline adds an empty last line, so there is always a
    // line to count from below.
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        float x = 0.0f;
        std::uint32_t prev = 0;
        for (std::size_t i = start; i < end;) {
            const std::uint32_t cp = NextCodePoint(text, i);
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, static_cast<int>(cp), &advance, &bearing);
            if (prev) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, static_cast<int>(prev), static_cast<int>(cp))) * scale;
            x += static_cast<float>(advance) * scale;
            prev = cp;
        }
        lines.push_back({start, end, x});
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    float widest = 0.0f;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    // Room on every side for the outline as well as the margin. Three lines of height 24 and skip
    // 25 with an outline of 2 make 24 + 50 + 6 = 80 rows.
    const int pad = kMargin + outline;
    const int inner = std::max(1, static_cast<int>(std::ceil(widest)));
    const int width = inner + 2 * pad;
    const int height = lineHeight + lineSkip * static_cast<int>(lines.size() - 1) + 2 * pad;
    coverage_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        // Never negative, as the inner width is the widest line rounded up. Centred lines start on
        // a whole pixel; right-aligned ones may start on a fraction.
        const float room = static_cast<float>(inner) - l.width;
        float x = static_cast<float>(pad) + (align == 0 ? 0.0f : align == 2 ? room : std::floor(room * 0.5f));
        const int baseline = pad + base + lineSkip * static_cast<int>(n);
        std::uint32_t prev = 0;
        for (std::size_t i = l.begin; i < l.end;) {
            const std::uint32_t cp = NextCodePoint(text, i);
            const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
            // Control characters such as tabs give no warning, though they too take glyph 0.
            if (glyph == 0 && cp >= 0x20) NoteMissing(cp);
            if (prev) x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, static_cast<int>(prev), static_cast<int>(cp))) * scale;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
            // The pen keeps its fraction, so rounding does not pile up along the line: at 12.75
            // the glyph is rasterised shifted by 0.75 and placed from pixel 12.
            const float ix = std::floor(x), shift = x - ix;
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // The box is relative to the pen on the baseline with y down, so y0 is negative for
            // what rises above it.
            stbtt_GetGlyphBitmapBoxSubpixel(&font, glyph, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
            const int gw = x1 - x0, gh = y1 - y0;
            // A space has an empty box: nothing to draw, but the pen still advances below.
            if (gw > 0 && gh > 0) {
                glyph_.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
                stbtt_MakeGlyphBitmapSubpixel(&font, glyph_.data(), gw, gh, gw, scale, scale, shift, 0.0f, glyph);
                for (int gy = 0; gy < gh; ++gy) {
                    const int py = baseline + y0 + gy;
                    // Glyphs may reach beyond their advance or the font's ascent, so pixels
                    // outside the map are dropped.
                    if (py < 0 || py >= height) continue;
                    for (int gx = 0; gx < gw; ++gx) {
                        const int px = static_cast<int>(ix) + x0 + gx;
                        if (px < 0 || px >= width) continue;
                        float& c = coverage_[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(px)];
                        // Added rather than overwritten, since neighbouring boxes can overlap; 0.7
                        // and 0.5 together stop at 1.
                        c = std::min(1.0f, c + static_cast<float>(glyph_[static_cast<std::size_t>(gy * gw + gx)]) / 255.0f);
                    }
                }
            }
            x += static_cast<float>(advance) * scale;
            prev = cp;
        }
    }

    out.width = width;
    out.height = height;
    // The size handed out includes the padding, so the picture is larger than the text by twice
    // the pad each way.
    PaintStrokedGlyphs(coverage_, width, height, outline, outlineColor, out.rgba);
    return true;
}
