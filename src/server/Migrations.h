#pragma once
// The schema, as numbered steps applied in order at start; a database remembers which it has
// (schema_migrations), so a step is never run twice and a new one is added at the end only.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

enum class Dialect { Sqlite, Postgres };

struct Migration {
    int version = 0;
    std::vector<std::string> statements;
};

const std::vector<Migration>& Migrations(Dialect dialect);

// A player's best per board: a later equal score does not take the place of an earlier one.
// Parameters: board, player, score, submission, achieved (ms).
inline constexpr const char* kUpsertBest =
    "INSERT INTO best (board, player_id, score, submission_id, achieved_ms) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score, submission_id = excluded.submission_id, "
    "achieved_ms = excluded.achieved_ms WHERE excluded.score > best.score OR (excluded.score = best.score AND "
    "(excluded.achieved_ms < best.achieved_ms OR (excluded.achieved_ms = best.achieved_ms AND "
    "excluded.submission_id < best.submission_id)))";

inline std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
