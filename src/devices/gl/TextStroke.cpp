/*
 * Paints a glyph coverage map as a straight-alpha RGBA picture, white glyphs over a coloured
 * stroke. A disc of weights is built once from the outline width, then every pixel takes the
 * strongest weighted coverage under that disc as its stroke and blends its own glyph coverage on
 * top.
 */
#include "devices/gl/TextStroke.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

void PaintStrokedGlyphs(const std::vector<float>& coverage, int width, int height, int outline,
                        std::uint32_t outlineColor, std::vector<std::uint8_t>& rgba) {
    const std::size_t w = static_cast<std::size_t>(std::max(0, width));
    const std::size_t h = static_cast<std::size_t>(std::max(0, height));
    rgba.assign(w * h * 4, 0);
    // A map too small for the stated size leaves the picture sized but fully clear, and nothing is
    // read past its end.
    if (coverage.size() < w * h) return;
    outline = std::max(0, outline);
    // The disc's weights, anti-aliased at its rim, worked out once.
    const int side = 2 * outline + 1;
    std::vector<float> disc(static_cast<std::size_t>(side * side));
    const float radius = static_cast<float>(outline);
    // With outline 2, a texel 2 away weighs 0.5, one at (2, 1) about 0.26, and the corner at (2,
    // 2) nothing.
    for (int dy = -outline; dy <= outline; ++dy)
        for (int dx = -outline; dx <= outline; ++dx)
            disc[static_cast<std::size_t>((dy + outline) * side + dx + outline)] =
                std::clamp(radius + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
    const float sr = static_cast<float>((outlineColor >> 16) & 0xFF), sg = static_cast<float>((outlineColor >> 8) & 0xFF),
                sb = static_cast<float>(outlineColor & 0xFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
            const float glyphA = coverage[at];
            float strokeA = 0.0f;
            // The maximum, not a sum, keeps overlapping glyph edges from thickening the stroke.
            // Once it reaches 1 no further row can raise it.
            for (int dy = -outline; outline > 0 && dy <= outline && strokeA < 1.0f; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= height) continue;
                const float* weights = &disc[static_cast<std::size_t>((dy + outline) * side)];
                const float* row = &coverage[static_cast<std::size_t>(yy) * w];
                for (int dx = -outline; dx <= outline; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= width) continue;
                    strokeA = std::max(strokeA, weights[dx + outline] * row[xx]);
                }
            }
            const float a = glyphA + strokeA * (1.0f - glyphA);
            // Skipping here also avoids dividing by zero below; the pixel is already clear.
            if (a <= 0.0f) continue;
            std::uint8_t* p = &rgba[at * 4];
            const float under = strokeA * (1.0f - glyphA);
            // Dividing by the alpha undoes the premultiplied blend. Glyph 0.5 over a full black
            // stroke gives 127.5 / 1, stored as 128, with alpha 255.
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp((255.0f * glyphA + sr * under) / a, 0.0f, 255.0f)));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp((255.0f * glyphA + sg * under) / a, 0.0f, 255.0f)));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp((255.0f * glyphA + sb * under) / a, 0.0f, 255.0f)));
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
}
