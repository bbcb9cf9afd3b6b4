#include "devices/gl/TextCache.h"

#include <algorithm>
#include <cstdlib>

std::filesystem::path TextCache::FontPath(bool bold) {
    if (const char* env = std::getenv(bold ? "SHUNT_FONT_BOLD" : "SHUNT_FONT"); env && *env) return env;
    const char* const candidates[] = {
        bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        bold ? "/usr/local/share/fonts/DejaVuSans-Bold.ttf" : "/usr/local/share/fonts/DejaVuSans.ttf",
        // Where the browser build packs its fonts.
        bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf",
    };
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::exists(c, ec)) return c;
    return {};
}

TextCache::TextCache(std::unique_ptr<TextRasterizer> rasterizer) : rasterizer_(std::move(rasterizer)) {
    entries_.reserve(64);
    framed_.reserve(512 * 128 * 4);
    if (HasFont()) MakeAtlas(kAtlasHeight);
}

void TextCache::MakeAtlas(int height) {
    if (atlas_) glDeleteTextures(1, &atlas_);
    atlasHeight_ = height;
    packer_ = AtlasPacker(kAtlasWidth, height);
    // Its store is given no pixels: each picture uploads its own clear frame (a software
    // driver pages the whole store in anyway: 4 MB a 1024 rows).
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TextCache::~TextCache() {
    for (Entry& e : entries_)
        if (!e.inAtlas) glDeleteTextures(1, &e.texture);
    glDeleteTextures(1, &atlas_);
}

void TextCache::Free(Entry& e) {
    if (e.inAtlas)
        packer_.Release(e.slot);
    else
        glDeleteTextures(1, &e.texture);
}

bool TextCache::PlaceInAtlas(Entry& e, std::int64_t frame) {
    const int fw = e.inkWidth + 2, fh = e.inkHeight + 2;
    // A picture taller than a quarter of its first size would crowd out the rest: its own.
    if (!atlas_ || fw > kAtlasWidth || fh > kAtlasHeight / 4) return false;
    std::optional<AtlasPacker::Slot> slot = packer_.Place(fw, fh);
    if (!slot) {
        // Full: it is emptied, and the texts still shown come back as they are next drawn.
        // Full again soon after, the screen's texts do not fit: it grows, or at its largest
        // the picture takes a texture of its own rather than empty it every frame.
        const bool again = frame - lastReset_ < 120;
        if (again && atlasHeight_ >= kAtlasMaxHeight) return false;
        if (beforeReset_) beforeReset_();
        std::erase_if(entries_, [](const Entry& x) { return x.inAtlas; });
        if (again)
            MakeAtlas(atlasHeight_ * 2);
        else
            packer_.Reset();
        ++resets_;
        lastReset_ = frame;
        slot = packer_.Place(fw, fh);
        if (!slot) return false;
    }
    framed_.assign(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4, 0);
    const auto rowBytes = static_cast<std::size_t>(e.inkWidth) * 4;
    for (int y = 0; y < e.inkHeight; ++y) {
        const std::uint8_t* from =
            picture_.rgba.data() + (static_cast<std::size_t>(e.inkY + y) * static_cast<std::size_t>(picture_.width) +
                                    static_cast<std::size_t>(e.inkX)) * 4;
        std::copy_n(from, rowBytes, framed_.data() + (static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(fw) + 1) * 4);
    }
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, slot->x, slot->y, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, framed_.data());
    e.inAtlas = true;
    e.slot = *slot;
    e.texture = atlas_;
    const float w = kAtlasWidth, h = static_cast<float>(atlasHeight_);
    e.u0 = static_cast<float>(slot->x + 1) / w;
    e.v0 = static_cast<float>(slot->y + 1) / h;
    e.u1 = static_cast<float>(slot->x + 1 + e.inkWidth) / w;
    e.v1 = static_cast<float>(slot->y + 1 + e.inkHeight) / h;
    return true;
}

void TextCache::FindInkSpans(Entry& e, const std::uint8_t* rgba, int width) {
    // Cells of the ink part, coarser until their spans fit. A cell is kept when any texel a
    // filtered read inside it takes (one more on every side) is inked; kept cells next to each
    // other in a row make one span, and a span just like the one above it lengthens that one.
    const auto inked = [&](int x0, int y0, int x1, int y1) {  // texels of the ink part, ends included
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, e.inkWidth - 1);
        y1 = std::min(y1, e.inkHeight - 1);
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t* row = rgba + (static_cast<std::size_t>(e.inkY + y) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(e.inkX)) * 4;
            for (int x = x0; x <= x1; ++x)
                if (row[x * 4 + 3] != 0) return true;
        }
        return false;
    };
    for (const int cell : {8, 16, 32}) {
        const int cols = (e.inkWidth + cell - 1) / cell, rows = (e.inkHeight + cell - 1) / cell;
        int count = 0;
        bool fits = true;
        for (int r = 0; r < rows && fits; ++r) {
            const auto y0 = static_cast<std::uint16_t>(r * cell), y1 = static_cast<std::uint16_t>(std::min((r + 1) * cell, e.inkHeight));
            for (int c = 0, start = -1; c <= cols && fits; ++c) {
                const bool kept = c < cols && inked(c * cell - 1, r * cell - 1, (c + 1) * cell, (r + 1) * cell);
                if (kept && start < 0) start = c;
                if (kept || start < 0) continue;
                const auto x0 = static_cast<std::uint16_t>(start * cell), x1 = static_cast<std::uint16_t>(std::min(c * cell, e.inkWidth));
                start = -1;
                Entry::InkSpan* above = nullptr;
                for (int i = 0; i < count && !above; ++i)  // ending where this row begins
                    if (Entry::InkSpan& s = e.spans[static_cast<std::size_t>(i)]; s.x0 == x0 && s.x1 == x1 && s.y1 == y0)
                        above = &s;
                if (above) {
                    above->y1 = y1;
                } else if (count < Entry::kMaxInkSpans) {
                    e.spans[static_cast<std::size_t>(count++)] = {x0, y0, x1, y1};
                } else {
                    fits = false;
                }
            }
        }
        if (fits) {
            e.spanCount = count;
            return;
        }
    }
    e.spanCount = 0;
}

const TextCache::Entry* TextCache::Get(std::uint64_t version, std::string_view text, int pixelSize, bool bold,
                                       int align, std::int64_t frame, int outline, std::uint32_t outlineColor) {
    if (!HasFont() || text.empty() || pixelSize <= 0) return nullptr;
    outline = std::max(0, outline);
    if (outline == 0) outlineColor = 0;
    for (Entry& e : entries_)
        if (e.version == version && e.pixelSize == pixelSize && e.align == align && e.outline == outline &&
            e.outlineColor == outlineColor) {
            e.lastUsed = frame;
            return e.texture ? &e : nullptr;
        }
    ++rasterized_;
    if (!rasterizer_->Rasterize(text, pixelSize, bold, align, outline, outlineColor, picture_)) return nullptr;
    if (picture_.width <= 0 || picture_.height <= 0) return nullptr;
    const int w = picture_.width, h = picture_.height;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture_.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
        for (int x = 0; x < w; ++x)
            if (row[x * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    Entry e;
    e.version = version;
    e.pixelSize = pixelSize;
    e.align = align;
    e.outline = outline;
    e.outlineColor = outlineColor;
    e.width = w;
    e.height = h;
    if (x1 < 0) {
        // Nothing inked (blanks only): kept without a texture, so it is not rasterised again
        // every frame it is drawn.
        e.lastUsed = frame;
        entries_.push_back(e);
        return nullptr;
    }
    // A clear pixel kept round the ink, so that filtering at its edge reads what it read in
    // the whole picture.
    e.inkX = std::max(0, x0 - 1);
    e.inkY = std::max(0, y0 - 1);
    e.inkWidth = std::min(w, x1 + 2) - e.inkX;
    e.inkHeight = std::min(h, y1 + 2) - e.inkY;
    e.lastUsed = frame;
    FindInkSpans(e, picture_.rgba.data(), w);
    if (PlaceInAtlas(e, frame)) {
        entries_.push_back(e);
        return &entries_.back();
    }
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, e.inkX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, e.inkY);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.inkWidth, e.inkHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture_.rgba.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Transparent past the edges, so a scaled quad's border stays clear.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl::kClampTransparent);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl::kClampTransparent);
    entries_.push_back(e);
    return &entries_.back();
}

void TextCache::Trim(std::int64_t frame, std::int64_t keepFrames) {
    std::erase_if(entries_, [&](Entry& e) {
        if (frame - e.lastUsed <= keepFrames) return false;
        Free(e);
        return true;
    });
}
