#pragma once
// What the server accepts as a player's name and a board's name.
#include <optional>
#include <string>
#include <string_view>

namespace Names {
inline constexpr std::size_t kMaxNameChars = 24;
inline constexpr std::size_t kMaxBoardChars = 128;

// The name trimmed of surrounding white space when it is valid UTF-8 without control
// characters and 1 to 24 code points long; else nullopt with why in `why`.
std::optional<std::string> CleanPlayerName(std::string_view raw, std::string* why);
// 1 to 128 of A-Z a-z 0-9 . _ -
bool ValidBoard(std::string_view board);
}  // namespace Names
