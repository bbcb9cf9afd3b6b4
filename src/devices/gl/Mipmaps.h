#pragma once
// The next smaller level of an RGBA8 picture, as GL sizes its levels (half, rounded down, at
// least 1), each pixel the average of the ones it covers. Made on the CPU: the driver's own
// mipmap generation builds blit shaders of its own, memory the game otherwise never needs.
#include <cstdint>
#include <vector>

namespace Mipmaps {
// `rgba` holds width x height pixels; returns the level below with its size in the out-params.
std::vector<std::uint8_t> Halve(const std::uint8_t* rgba, int width, int height, int& halfWidth, int& halfHeight);
}  // namespace Mipmaps
