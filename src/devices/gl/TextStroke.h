#pragma once
// White glyphs standing on a stroke of another colour, painted from a coverage map: the one
// way both text rasterisers outline a text, one line or several, so drawing an outlined text
// costs no more than drawing a plain one.
#include <cstdint>
#include <vector>

// `coverage` is width x height glyph coverage (0..1), rows top first, with room for the
// stroke (`outline` pixels) already left on every side. `rgba` becomes the picture: the
// glyphs grown by a disc of the outline's radius in `outlineColor` (0xRRGGBB), white glyphs
// over it; with no outline, just the white glyphs.
void PaintStrokedGlyphs(const std::vector<float>& coverage, int width, int height, int outline,
                        std::uint32_t outlineColor, std::vector<std::uint8_t>& rgba);
