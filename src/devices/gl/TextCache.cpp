#include "devices/gl/TextCache.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Log.h"

namespace {
bool g_ttfStarted = false;
}

std::filesystem::path TextCache::FontPath(bool bold) {
    if (const char* env = std::getenv(bold ? "SHUNT_FONT_BOLD" : "SHUNT_FONT"); env && *env) return env;
    const char* const candidates[] = {
        bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        bold ? "/usr/local/share/fonts/DejaVuSans-Bold.ttf" : "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::exists(c, ec)) return c;
    return {};
}

TextCache::TextCache() {
    if (!g_ttfStarted) {
        if (TTF_Init() != 0) {
            Log::Warning(std::string("text disabled: ") + TTF_GetError());
            return;
        }
        g_ttfStarted = true;
    }
    const std::filesystem::path regular = FontPath(false);
    if (!regular.empty()) regular_ = TTF_OpenFont(regular.c_str(), 32);
    if (!regular_) {
        Log::Warning("text disabled: no font at " +
                     (regular.empty() ? std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf (install fonts-dejavu-core)")
                                      : regular.string()));
        return;
    }
    const std::filesystem::path bold = FontPath(true);
    if (!bold.empty()) bold_ = TTF_OpenFont(bold.c_str(), 32);
    entries_.reserve(64);
    scratch_.reserve(256);
}

TextCache::~TextCache() {
    for (Entry& e : entries_) glDeleteTextures(1, &e.texture);
    if (bold_) TTF_CloseFont(bold_);
    if (regular_) TTF_CloseFont(regular_);
}

const TextCache::Entry* TextCache::Get(std::uint64_t version, std::string_view text, int pixelSize, bool bold,
                                       int align, std::int64_t frame, int outline, std::uint32_t outlineColor) {
    if (!regular_ || text.empty() || pixelSize <= 0) return nullptr;
    if (text.find('\n') != std::string_view::npos) outline = 0;
    outline = std::max(0, outline);
    if (outline == 0) outlineColor = 0;
    for (Entry& e : entries_)
        if (e.version == version && e.pixelSize == pixelSize && e.align == align && e.outline == outline &&
            e.outlineColor == outlineColor) {
            e.lastUsed = frame;
            return &e;
        }
    TTF_Font* font = bold && bold_ ? bold_ : regular_;
    TTF_SetFontSize(font, pixelSize);
    TTF_SetFontStyle(font, bold && !bold_ ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    TTF_SetFontWrappedAlign(font, align == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_CENTER);
    scratch_.assign(text);
    // White glyphs: the shader tints them, so a colour change needs no new texture.
    SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    if (outline > 0) {
        // The stroke: the same line rendered with the font's outline, the glyphs over it.
        TTF_SetFontOutline(font, outline);
        const SDL_Color stroke{static_cast<Uint8>(outlineColor >> 16), static_cast<Uint8>(outlineColor >> 8),
                               static_cast<Uint8>(outlineColor), 255};
        SDL_Surface* wide = TTF_RenderUTF8_Blended(font, scratch_.c_str(), stroke);
        TTF_SetFontOutline(font, 0);
        SDL_Surface* back = wide ? SDL_ConvertSurfaceFormat(wide, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (wide) SDL_FreeSurface(wide);
        if (back) {
            SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_BLEND);
            SDL_Rect at{outline, outline, rgba->w, rgba->h};
            SDL_BlitSurface(rgba, nullptr, back, &at);
            SDL_FreeSurface(rgba);
            rgba = back;
        }
    }
    Entry e;
    e.version = version;
    e.pixelSize = pixelSize;
    e.align = align;
    e.outline = outline;
    e.outlineColor = outlineColor;
    e.width = rgba->w;
    e.height = rgba->h;
    e.lastUsed = frame;
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Transparent past the edges: the outline samples around every glyph, edges included.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    SDL_FreeSurface(rgba);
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
