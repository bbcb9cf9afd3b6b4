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
}

TextCache::~TextCache() {
    for (Entry& e : entries_) glDeleteTextures(1, &e.texture);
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
        glDeleteTextures(1, &e.texture);
        return true;
    });
}
