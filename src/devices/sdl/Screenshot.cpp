/*
 * Turns RGBA frames into PNG files and back through the stb single-header libraries, whose code is
 * compiled right here, and picks file names that are not yet taken. Failures come back as false
 * with a reason, if the caller passed a place for it.
 */
#include "devices/sdl/Screenshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>

// Static, so the writer's symbols cannot clash with another copy elsewhere in the program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

bool Screenshot::SavePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width,
                         int height, std::string* why) {
    // The signs are checked first, since a negative size cast to size_t would be huge. A 2 by 2
    // frame needs 16 bytes; a longer buffer passes and its tail is ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (why) *why = "no frame to save";
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (why) *why = "cannot write " + file.string() + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

bool Screenshot::LoadPng(const std::filesystem::path& file, std::vector<std::uint8_t>& rgba, int& width, int& height,
                         std::string* why) {
    int channels = 0;
    // The last argument makes stb deliver four bytes a pixel whatever the file holds; channels
    // gets the file's own count.
    stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        if (why) *why = "cannot read " + file.string() + ": " + stbi_failure_reason();
        return false;
    }
    rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return true;
}

std::filesystem::path Screenshot::NameIn(const std::filesystem::path& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path p = folder / (std::string("shunt-") + stamp + ".png");
    // A second picture within the same second gets "-2", the next "-3".
    for (int i = 2; std::filesystem::exists(p); ++i) p = folder / (std::string("shunt-") + stamp + "-" + std::to_string(i) + ".png");
    return p;
}
