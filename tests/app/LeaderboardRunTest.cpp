// Two headless autoplay runs on one data folder, as a player's two sessions: the best score is
// kept across them and every game's score reaches the local leaderboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {
// Keeps the exit code and drops the output; the tests read the trace and data files instead.
int RunQuietly(const std::string& args) { return RunShunt(args).exitCode; }

struct Game {
    int score = 0;
    int best = 0;
};

// What one run's trace reports, each list in the order of its events.
struct RunTrace {
    std::vector<Game> games;
    std::vector<int> posted;    // repost false
    std::vector<int> reposted;  // repost true
};

RunTrace ReadTrace(const fs::path& file) {
    RunTrace t;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The false argument turns exceptions off: a line that is not JSON yields a discarded
        // value, which is not an object and is skipped.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const std::string ev = j.value("ev", "");
        if (ev == "gameover") t.games.push_back(Game{j.value("score", -1), j.value("best", -1)});
        // The conditional selects the member vector itself, so push_back changes t. A post without
        // a repost field counts as a first post, and a missing score shows up as -1.
        if (ev == "post") (j.value("repost", false) ? t.reposted : t.posted).push_back(j.value("score", -1));
    }
    return t;
}

// Returns the scores in file order; a missing or unreadable file gives an empty list.
std::vector<int> LeaderboardScores(const fs::path& file) {
    std::vector<int> scores;
    std::ifstream in(file);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object() && j.contains("scores"))
        for (const auto& e : j["scores"]) scores.push_back(e.value("score", -1));
    return scores;
}
}  // namespace

TEST(LeaderboardRunTest, TwoRunsKeepTheBestAndPostEveryGame) {
    const fs::path dir =
        fs::temp_directory_path() / ("shunt-leaderboard-run-" + std::to_string(static_cast<long>(::getpid())));
    // A leftover folder from an earlier process with the same id would bring its stored best score
    // into the first run.
    fs::remove_all(dir);
    const fs::path data = dir / "data";
    std::vector<RunTrace> runs;
    // The two runs have separate traces but share the data folder, so the second starts from what
    // the first stored.
    for (int seed : {7, 8}) {
        const fs::path trace = dir / ("run" + std::to_string(seed) + ".jsonl");
        fs::create_directories(dir);
        ASSERT_EQ(RunQuietly("--headless --autoplay --seed " + std::to_string(seed) + " --seconds 140 --trace " +
                           trace.string() + " --data-dir " + data.string()),
                  0);
        runs.push_back(ReadTrace(trace));
    }

    std::vector<int> all;
    int best = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        ASSERT_FALSE(runs[r].games.empty()) << "an autoplay run of 140 s plays at least one game";
        std::vector<int> scores;
        for (const Game& g : runs[r].games) {
            scores.push_back(g.score);
            // Not reset between runs: if the first run scores 30 and 50 and the second 40, the
            // expected bests are 30, 50 and again 50.
            best = std::max(best, g.score);
            EXPECT_EQ(g.best, best) << "the best so far, across both runs";
        }
        // Every game's own score is posted, once, in order; nothing waited to be re-posted.
        EXPECT_EQ(runs[r].posted, scores);
        EXPECT_TRUE(runs[r].reposted.empty());
        all.insert(all.end(), scores.begin(), scores.end());
    }
    // Sorting through reverse iterators puts the highest score first. Whole lists are compared, so
    // the order in the file matters and two games with equal scores need two entries.
    std::sort(all.rbegin(), all.rend());
    EXPECT_EQ(LeaderboardScores(data / "leaderboard.json"), all);
    std::ifstream settings(data / "settings.json");
    const auto stored = nlohmann::json::parse(settings, nullptr, false);
    EXPECT_EQ(stored.value("bestscore", -1), best);
    EXPECT_FALSE(stored.contains("NotPostScore"));
    fs::remove_all(dir);
}

TEST(LeaderboardRunTest, AScoreKeptBackByAnEarlierRunIsRepostedAtTheFirstSignIn) {
    const fs::path dir =
        fs::temp_directory_path() / ("shunt-leaderboard-repost-" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(dir);
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // The state of a player whose score never got through. The name is there to show that removing
    // one key leaves the others alone.
    std::ofstream(data / "settings.json") << "{\"NotPostScore\": 44, \"player_name\": \"Ada\"}\n";
    const fs::path trace = dir / "run.jsonl";
    // Without --autoplay and with one second to run, the only score expected on the leaderboard is
    // the stored 44.
    ASSERT_EQ(RunQuietly("--headless --seconds 1 --trace " + trace.string() + " --data-dir " + data.string()), 0);
    const RunTrace t = ReadTrace(trace);
    EXPECT_EQ(t.reposted, std::vector<int>{44});
    EXPECT_EQ(LeaderboardScores(data / "leaderboard.json"), std::vector<int>{44});
    std::ifstream settings(data / "settings.json");
    const auto stored = nlohmann::json::parse(settings, nullptr, false);
    EXPECT_FALSE(stored.contains("NotPostScore"));
    EXPECT_EQ(stored.value("player_name", ""), "Ada");
    fs::remove_all(dir);
}
