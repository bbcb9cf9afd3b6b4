/*
 * Shrinks a picture with a box filter: each axis is cut into runs of source pixels that meet
 * without gap or overlap, and an output pixel is the rounded mean of the block where its two runs
 * cross. Both sizes must be at least 1.
 */
#include "devices/gl/Mipmaps.h"

#include <algorithm>

std::vector<std::uint8_t> Mipmaps::Halve(const std::uint8_t* rgba, int width, int height, int& halfWidth,
                                         int& halfHeight) {
    halfWidth = std::max(1, width / 2);
    halfHeight = std::max(1, height / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(halfWidth) * static_cast<std::size_t>(halfHeight) * 4);
    // Each level pixel covers a block of the one above; an odd size's last pixel joins the last block.
    const auto span = [](int i, int size, int half) {
        // Size 7 halves to 3, giving the runs 0-2, 2-4 and 4-7, ends excluded, so the last one is
        // three pixels wide.
        const int from = size * i / half, to = i + 1 == half ? size : size * (i + 1) / half;
        return std::pair<int, int>{from, std::max(from + 1, to)};
    };
    for (int y = 0; y < halfHeight; ++y) {
        const auto [y0, y1] = span(y, height, halfHeight);
        for (int x = 0; x < halfWidth; ++x) {
            const auto [x0, x1] = span(x, width, halfWidth);
            unsigned sum[4] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)) * 4 +
                                       static_cast<std::size_t>(c)];
            // Blocks differ in size, so the divisor is counted per block. Adding n / 2 rounds to
            // nearest: a sum of 10 over 4 pixels gives 3.
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c)
                out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(halfWidth) + static_cast<std::size_t>(x)) * 4 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}
