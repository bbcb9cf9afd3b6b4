#include "scenes/FaceTexture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr int kCell = 64, kW = 3 * kCell, kH = 3 * kCell;

// The piece's face, painted over its skin colour in the head's 3 x 2 grid: the front cell
// gets a fringe, eyes with a glint, rosy cheeks and a smile; the top and back are hair, the
// sides hair above an ear, so the head reads as one from every side.
std::vector<std::uint8_t> PaintFace() {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * 4, 0);
    struct Rgba { float r, g, b, a; };
    // Coverage of a shape sampled 4 x 4 times per pixel, so edges stay smooth.
    auto paint = [&](int cellX, int cellY, Rgba c, auto&& inside) {
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / kCell,
                                       (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / kCell)
                                    ? 1 : 0;
                if (!hits) continue;
                const float a = c.a * static_cast<float>(hits) / 16.0f;
                std::uint8_t* p = &px[(static_cast<std::size_t>(cellY * kCell + y) * kW + cellX * kCell + x) * 4];
                const float old = static_cast<float>(p[3]) / 255.0f, out = a + old * (1.0f - a);
                const float rgb[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; ++k) {
                    const float prev = static_cast<float>(p[k]) / 255.0f;
                    p[k] = static_cast<std::uint8_t>(std::lround(255.0f * (rgb[k] * a + prev * old * (1.0f - a)) / out));
                }
                p[3] = static_cast<std::uint8_t>(std::lround(255.0f * out));
            }
    };
    auto ellipse = [](float cx, float cy, float rx, float ry) {
        return [=](float u, float v) { return (u - cx) * (u - cx) / (rx * rx) + (v - cy) * (v - cy) / (ry * ry) <= 1.0f; };
    };
    const Rgba cheek{0.96f, 0.45f, 0.48f, 0.55f}, ink{0.16f, 0.11f, 0.12f, 1.0f}, glint{1.0f, 1.0f, 1.0f, 1.0f};
    const Rgba hair{0.36f, 0.22f, 0.14f, 1.0f}, ear{0.9f, 0.62f, 0.5f, 1.0f};
    // Hair down to a wavy line at `edge` (v, 0 at the bottom of the cell).
    auto hairAbove = [](float edge, float waves) {
        return [=](float u, float v) { return v > edge + 0.035f * std::sin(u * 6.2831853f * waves); };
    };
    paint(0, 0, hair, hairAbove(0.84f, 3.0f));
    paint(1, 0, hair, hairAbove(0.7f, 2.0f));
    paint(2, 0, hair, hairAbove(0.7f, 2.0f));
    paint(1, 0, ear, ellipse(0.5f, 0.5f, 0.11f, 0.15f));
    paint(2, 0, ear, ellipse(0.5f, 0.5f, 0.11f, 0.15f));
    paint(0, 1, hair, hairAbove(0.28f, 2.5f));
    paint(1, 1, hair, [](float, float) { return true; });
    paint(0, 0, cheek, ellipse(0.19f, 0.36f, 0.1f, 0.07f));
    paint(0, 0, cheek, ellipse(0.81f, 0.36f, 0.1f, 0.07f));
    for (float cx : {0.31f, 0.69f}) {
        paint(0, 0, ink, ellipse(cx, 0.56f, 0.075f, 0.11f));
        paint(0, 0, glint, ellipse(cx + 0.025f, 0.6f, 0.025f, 0.032f));
    }
    paint(0, 0, ink, [](float u, float v) {  // the smile: the lower part of a ring
        const float d = std::hypot(u - 0.5f, v - 0.4f);
        return v < 0.37f && d > 0.11f && d < 0.155f;
    });

    return px;
}
}  // namespace

const std::shared_ptr<const TextureImage>& FaceTexture() {
    // Immutable once made, and painted only when a renderer asks: every scene and every
    // engine may share it.
    static const std::shared_ptr<const TextureImage> face = std::make_shared<const TextureImage>("face", kW, kH, PaintFace);
    return face;
}
