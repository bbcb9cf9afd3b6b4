#pragma once
// A picture the game paints in code (it ships no image files). The pixels are painted when a
// renderer first needs them, so a run without a window never pays for them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TextureImage {
public:
    using Painter = std::function<std::vector<std::uint8_t>()>;  // rows of RGBA, bottom row first

    TextureImage(std::string name, int width, int height, Painter painter)
        : name_(std::move(name)), width_(width), height_(height), painter_(std::move(painter)) {}

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // width × height × 4 bytes; a painter that returns anything else paints nothing.
    std::vector<std::uint8_t> Paint() const {
        std::vector<std::uint8_t> pixels = painter_ ? painter_() : std::vector<std::uint8_t>{};
        if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) pixels.clear();
        return pixels;
    }

private:
    std::string name_;
    int width_;
    int height_;
    Painter painter_;
};
