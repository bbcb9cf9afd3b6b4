// Whole games played headless by the built-in player with a network, so the rewarded video
// is ready: the first dead end of a game brings the continue offer, the player watches the
// video and resumes, the piece's row and column are blown clear and play goes on until a
// second dead end ends the game without another offer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;



// The cells the continue clears on a board written as the trace's board line.
std::vector<int> RowAndColumn(const std::string& cells) {
    std::string error;
    const std::optional<Board> board = Board::FromString(cells, &error);
    EXPECT_TRUE(board) << error;
    if (!board) return {};
    const PoolVector<int> cleared = board->RowAndColumn();
    return {cleared.begin(), cleared.end()};
}

// What one play scene went through, in trace order.
struct Game {
    int offers = 0;
    std::vector<std::string> after;  // ad and continue events after the offer
    std::string boardAtOffer;
    std::vector<int> cleared;
    double clearedAt = -1.0;
    double firstMoveAfter = -1.0;
    bool decidedOver = false;
    bool decidedOverAfterContinue = false;
    bool posted = false;
};

TEST(ContinueGameTest, TheFirstDeadEndIsContinuedOnceAfterTheVideoAndTheSecondEndsTheGame) {
    TempDir dir("scenario");
    const fs::path trace = dir.path / "game.jsonl";
    const ShuntRun run = RunShunt("--headless --seed 7 --autoplay --reachability 2 --trace " + trace.string() +
                                  " --seconds 240 --data-dir " + (dir.path / "data").string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<json> lines = ReadTraceLines(trace);
    ASSERT_FALSE(lines.empty());

    std::vector<Game> games;
    bool inPlay = false;
    std::string lastBoard;
    for (const json& line : lines) {
        const std::string ev = line.at("ev");
        SCOPED_TRACE(Where(line));
        if (ev == "scene") {
            inPlay = line.at("path") == "Scenes/Play";
            if (inPlay) games.emplace_back();
            continue;
        }
        if (!inPlay) continue;
        Game& g = games.back();
        const double t = line.at("t");
        if (ev == "board") {
            lastBoard = line.at("cells");
        } else if (ev == "decision") {
            const std::string result = line.at("result");
            if (result == "offer") {
                ++g.offers;
                g.boardAtOffer = lastBoard;
                EXPECT_FALSE(g.decidedOver);
            } else if (result == "gameover") {
                g.decidedOver = true;
                g.decidedOverAfterContinue = g.clearedAt >= 0.0;
            }
        } else if (ev == "ad" && g.offers > 0 && g.clearedAt < 0.0) {
            const std::string what = line.at("what");
            if (what != "video_load") g.after.push_back(what);
        } else if (ev == "continue") {
            g.after.push_back(line.at("accepted").get<bool>() ? "continue true" : "continue false");
        } else if (ev == "continue_clear") {
            g.cleared = line.at("cells").get<std::vector<int>>();
            g.clearedAt = t;
        } else if (ev == "swipe" && g.clearedAt >= 0.0 && g.firstMoveAfter < 0.0) {
            EXPECT_EQ(line.at("result"), "moved");
            g.firstMoveAfter = t;
        } else if (ev == "gameover") {
            g.posted = true;
        }
    }

    int continued = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const Game& g = games[i];
        SCOPED_TRACE("game " + std::to_string(i + 1));
        EXPECT_LE(g.offers, 1) << "one offer per game";
        if (g.offers == 0 || !g.posted) continue;  // no dead end yet, or cut off by the end of the run
        ++continued;
        EXPECT_EQ(g.after, (std::vector<std::string>{"video_show", "video_rewarded", "video_closed", "continue true"}));
        EXPECT_EQ(g.cleared, RowAndColumn(g.boardAtOffer)) << g.boardAtOffer;
        // The gate opens 0.85 s after the clearing; the player moves on the next frame.
        EXPECT_GE(g.firstMoveAfter, g.clearedAt + 0.85 - 1e-6);
        EXPECT_LE(g.firstMoveAfter, g.clearedAt + 0.85 + 2 * kFrame);
        EXPECT_TRUE(g.decidedOverAfterContinue) << "the second dead end ends the game";
    }
    EXPECT_GE(continued, 2) << "too few continued games in the run to tell";
}

}  // namespace
