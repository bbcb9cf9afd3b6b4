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
            return &e;
        }
    if (!rasterizer_->Rasterize(text, pixelSize, bold, align, outline, outlineColor, picture_)) return nullptr;
    if (picture_.width <= 0 || picture_.height <= 0) return nullptr;
    Entry e;
    e.version = version;
    e.pixelSize = pixelSize;
    e.align = align;
    e.outline = outline;
    e.outlineColor = outlineColor;
    e.width = picture_.width;
    e.height = picture_.height;
    e.lastUsed = frame;
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture_.rgba.data());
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
