#pragma once
// Saves a frame (RGBA rows, top row first) as a PNG, and reads one back (reference pictures).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Screenshot {
public:
    // False with the reason in `why` when the file cannot be written (its folder must exist).
    static bool SavePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width, int height,
                        std::string* why);
    // The picture in `file` as RGBA rows, top row first; false with the reason when it cannot
    // be read.
    static bool LoadPng(const std::filesystem::path& file, std::vector<std::uint8_t>& rgba, int& width, int& height,
                        std::string* why);
    // A new file name in `folder` stamped with the local date and time.
    static std::filesystem::path NameIn(const std::filesystem::path& folder);
};
