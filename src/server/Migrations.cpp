/*
 * Gives the numbered schema steps for SQLite and Postgres from one SQL text, in which only the id
 * and blob column types differ. Statement order matters: a table comes after those it references,
 * so players precedes submissions, and jobs and best follow.
 */
#include "server/Migrations.h"

namespace {
std::vector<Migration> Make(Dialect d) {
    const bool pg = d == Dialect::Postgres;
    const std::string id = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    const std::string blob = pg ? "BYTEA" : "BLOB";
    // best keeps one row per board and player. Its best_rank index runs from the highest score
    // down, with ties ordered by earlier time, then lower submission id.
    return {
        {1,
         {"CREATE TABLE players (id " + id +
              ", name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, created_ms BIGINT NOT NULL)",
          "CREATE TABLE submissions (id " + id +
              ", player_id BIGINT NOT NULL REFERENCES players (id), board TEXT NOT NULL, score BIGINT NOT NULL, "
              "replay " + blob +
              " NOT NULL, status TEXT NOT NULL, reason TEXT NOT NULL, created_ms BIGINT NOT NULL, verified_ms BIGINT)",
          // A submission waiting for its verdict; its row is taken while a worker replays it.
          "CREATE TABLE jobs (submission_id BIGINT PRIMARY KEY REFERENCES submissions (id))",
          "CREATE TABLE best (board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id), "
          "score BIGINT NOT NULL, submission_id BIGINT NOT NULL REFERENCES submissions (id), "
          "achieved_ms BIGINT NOT NULL, PRIMARY KEY (board, player_id))",
          "CREATE INDEX best_rank ON best (board, score DESC, achieved_ms, submission_id)",
          "CREATE INDEX submissions_player ON submissions (player_id)"}},
    };
}
}  // namespace

// Both lists are built once, and the returned reference stays valid until the program exits.
const std::vector<Migration>& Migrations(Dialect dialect) {
    static const std::vector<Migration> sqlite = Make(Dialect::Sqlite);
    static const std::vector<Migration> postgres = Make(Dialect::Postgres);
    return dialect == Dialect::Postgres ? postgres : sqlite;
}
