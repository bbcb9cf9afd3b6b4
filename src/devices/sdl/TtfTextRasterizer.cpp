#include "devices/sdl/TtfTextRasterizer.h"

#include <algorithm>
#include <filesystem>

#include "devices/gl/TextCache.h"
#include "devices/gl/TextStroke.h"
#include "platform/Log.h"

namespace {
bool g_ttfStarted = false;

// SDL_ttf renders blended text as ARGB8888; any other format is converted to it (and the
// original freed), so that the code after reads one layout.
SDL_Surface* AsArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return converted;
}
}  // namespace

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

TTF_Font* TtfTextRasterizer::FaceFor(bool bold, int pixelSize, int outline, bool number) {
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
    if (number && !face->digitsLoaded) {
        face->digitsLoaded = true;
        if (SDL_Surface* all = TTF_RenderUTF8_Blended(face->font, "0123456789", SDL_Color{255, 255, 255, 255})) SDL_FreeSurface(all);
    }
    return face->font;
}

bool TtfTextRasterizer::Rasterize(std::string_view text, int pixelSize, bool bold, int align, int outline,
                                  std::uint32_t outlineColor, TextPicture& out) {
    if (regularPath_.empty()) return false;
    const bool number =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    TTF_Font* font = FaceFor(bold, pixelSize, 0, number);
    if (!font) return false;
    TTF_SetFontWrappedAlign(font, align == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_CENTER);
    scratch_.assign(text);
    // The glyphs, stroked or not, stay in the pixel format the font renders to until the one
    // copy into the picture: converting every surface first cost as much as blending them.
    SDL_Surface* glyphs = AsArgb(TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), SDL_Color{255, 255, 255, 255}, 0));
    if (!glyphs) return false;
    const auto pixel = [](const SDL_Surface* s, int x, int y) {
        return *reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch) +
                                                static_cast<std::size_t>(x) * 4);
    };
    if (outline > 0 && text.find('\n') != std::string_view::npos) {
        // Several lines: the font's stroker would space them differently from the plain
        // glyphs, so the stroke is grown from the glyphs' own coverage instead.
        const int w = glyphs->w + 2 * outline, h = glyphs->h + 2 * outline;
        coverage_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
        for (int y = 0; y < glyphs->h; ++y)
            for (int x = 0; x < glyphs->w; ++x)
                coverage_[static_cast<std::size_t>(y + outline) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + outline)] =
                    static_cast<float>(pixel(glyphs, x, y) >> 24) / 255.0f;
        SDL_FreeSurface(glyphs);
        out.width = w;
        out.height = h;
        PaintStrokedGlyphs(coverage_, w, h, outline, outlineColor, out.rgba);
        return true;
    }
    if (outline > 0) {
        // The stroke: the same line rendered with the font's outline, the glyphs over it.
        TTF_Font* outlined = FaceFor(bold, pixelSize, outline, number);
        const SDL_Color stroke{static_cast<Uint8>(outlineColor >> 16), static_cast<Uint8>(outlineColor >> 8),
                               static_cast<Uint8>(outlineColor), 255};
        if (SDL_Surface* back = outlined ? AsArgb(TTF_RenderUTF8_Blended(outlined, scratch_.c_str(), stroke)) : nullptr) {
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
            SDL_Rect at{outline, outline, glyphs->w, glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, back, &at);
            SDL_FreeSurface(glyphs);
            glyphs = back;
        }
    }
    out.width = glyphs->w;
    out.height = glyphs->h;
    out.rgba.resize(static_cast<std::size_t>(glyphs->w) * static_cast<std::size_t>(glyphs->h) * 4);
    std::uint8_t* to = out.rgba.data();
    for (int y = 0; y < glyphs->h; ++y)
        for (int x = 0; x < glyphs->w; ++x, to += 4) {
            const Uint32 p = pixel(glyphs, x, y);
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
            to[3] = static_cast<std::uint8_t>(p >> 24);
        }
    SDL_FreeSurface(glyphs);
    return true;
}
