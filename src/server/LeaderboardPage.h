#pragma once
// The leaderboard as a small HTML page, rendered here: no script, one inline style sheet,
// readable on a phone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Storage.h"

namespace LeaderboardPage {
std::string Render(std::string_view board, const BoardView& view);
std::string EscapeHtml(std::string_view text);
// UTC, ISO 8601 to the second: 2026-12-24T21:03:11Z.
std::string IsoDate(std::int64_t ms);
}  // namespace LeaderboardPage
