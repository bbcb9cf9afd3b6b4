#include "devices/sdl/TtfTextRasterizer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "devices/gl/TextCache.h"
#include "devices/gl/TextStroke.h"
#include "platform/Log.h"

namespace {
bool g_ttfStarted = false;
}

TtfTextRasterizer::TtfTextRasterizer() {
    if (!g_ttfStarted) {
        if (TTF_Init() != 0) {
            Log::Warning(std::string("text disabled: ") + TTF_GetError());
            return;
        }
        g_ttfStarted = true;
    }
    // Each face is opened once here to know it loads; the fonts that draw are opened per
    // weight and outline (FaceFor).
    const auto loads = [](const std::filesystem::path& path) {
        TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), 32);
        if (font) TTF_CloseFont(font);
        return font != nullptr;
    };
    const std::filesystem::path regular = TextCache::FontPath(false);
    if (!loads(regular)) {
        Log::Warning("text disabled: no font at " +
                     (regular.empty() ? std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf (install fonts-dejavu-core)")
                                      : regular.string()));
        return;
    }
    regularPath_ = regular.string();
    if (const std::filesystem::path bold = TextCache::FontPath(true); loads(bold)) boldPath_ = bold.string();
    scratch_.reserve(256);
    faces_.reserve(kFaces);
}

TtfTextRasterizer::~TtfTextRasterizer() {
    for (const Face& f : faces_) TTF_CloseFont(f.font);
}

TTF_Font* TtfTextRasterizer::FaceFor(bool bold, int pixelSize, int outline) {
    ++uses_;
    Face* face = nullptr;
    for (Face& f : faces_)
        if (f.bold == bold && f.outline == outline && f.pixelSize == pixelSize) face = &f;
    if (!face) {
        // No bold face: the regular one, emboldened.
        const bool own = bold && !boldPath_.empty();
        TTF_Font* font = TTF_OpenFont((own ? boldPath_ : regularPath_).c_str(), pixelSize);
        if (!font) return nullptr;
        if (bold && !own) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        if (outline > 0) TTF_SetFontOutline(font, outline);
        if (faces_.size() >= kFaces) {
            auto oldest = std::min_element(faces_.begin(), faces_.end(),
                                           [](const Face& a, const Face& b) { return a.used < b.used; });
            TTF_CloseFont(oldest->font);
            faces_.erase(oldest);
        }
        face = &faces_.emplace_back(Face{bold, outline, pixelSize, font, 0});
    }
    face->used = uses_;
    return face->font;
}

bool TtfTextRasterizer::Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline,
                                  std::uint32_t outlineColor, TextPicture& out) {
    if (regularPath_.empty()) return false;
    TTF_Font* font = FaceFor(bold, pixelSize, 0);
    if (!font) return false;
    TTF_SetFontWrappedAlign(font, align == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_CENTER);
    scratch_.assign(text);
    SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!raw) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return false;
    if (outline > 0 && text.find('\n') != std::string_view::npos) {
        // Several lines: the font's stroker would space them differently from the plain
        // glyphs, so the stroke is grown from the glyphs' own coverage instead.
        const int w = rgba->w + 2 * outline, h = rgba->h + 2 * outline;
        coverage_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x)
                coverage_[static_cast<std::size_t>(y + outline) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + outline)] =
                    static_cast<float>(src[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch) +
                                           static_cast<std::size_t>(x) * 4 + 3]) / 255.0f;
        SDL_FreeSurface(rgba);
        out.width = w;
        out.height = h;
        PaintStrokedGlyphs(coverage_, w, h, outline, outlineColor, out.rgba);
        return true;
    }
    if (outline > 0) {
        // The stroke: the same line rendered with the font's outline, the glyphs over it.
        TTF_Font* outlined = FaceFor(bold, pixelSize, outline);
        const SDL_Color stroke{static_cast<Uint8>(outlineColor >> 16), static_cast<Uint8>(outlineColor >> 8),
                               static_cast<Uint8>(outlineColor), 255};
        SDL_Surface* wide = outlined ? TTF_RenderUTF8_Blended(outlined, scratch_.c_str(), stroke) : nullptr;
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
    out.width = rgba->w;
    out.height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(rgba->h));
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.rgba.data() + row * static_cast<std::size_t>(y), src + static_cast<std::size_t>(y) * rgba->pitch,
                    row);
    SDL_FreeSurface(rgba);
    return true;
}
