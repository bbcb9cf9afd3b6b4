// A whole game played by the built-in player, headless, checked line by line from the trace
// against a board of our own kept from the trace alone: every spawn, move, clear and board
// line must agree with the board as it stood before it, and the game must end exactly when no
// move is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The direction whose stride on the board is `step`; NONE if there is none.
SwipeDirection DirectionOf(const Board& board, int step) {
    for (SwipeDirection d : {SwipeDirection::TOP_LEFT, SwipeDirection::BOTTOM_RIGHT, SwipeDirection::TOP_RIGHT,
                             SwipeDirection::BOTTOM_LEFT})
        if (board.Step(d) == step) return d;
    return SwipeDirection::NONE;
}

TEST(AutoplayGameTest, AWholeGameFollowsTheRulesEndsWhenStuckAndReturnsToTheMenu) {
    TempDir dir("scenario");
    const fs::path trace = dir.path / "game.jsonl";
    // No network: no video, so no continue offer (the continue has a scenario of its own).
    const ShuntRun run = RunShunt("--headless --seed 7 --autoplay --reachability 0 --trace " + trace.string() +
                                  " --seconds 300 --data-dir " + (dir.path / "data").string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<json> lines = ReadTraceLines(trace);
    ASSERT_FALSE(lines.empty());
    const auto firstScene =
        std::find_if(lines.begin(), lines.end(), [](const json& l) { return l.at("ev") == "scene"; });
    ASSERT_NE(firstScene, lines.end());
    EXPECT_EQ(firstScene->at("path"), "Scenes/MainMenu");

    int games = 0;          // play scenes that reached their game over
    int finishedGames = 0;  // ... and were followed by the menu
    int moves = 0, clears = 0, spawns = 0;
    bool inPlay = false;
    bool over = false;
    Board model(5);
    for (const json& line : lines) {
        const std::string ev = line.at("ev");
        if (ev == "scene") {
            const std::string path = line.at("path");
            if (inPlay && over && path == "Scenes/MainMenu") ++finishedGames;
            if (inPlay) {
                EXPECT_EQ(path, "Scenes/MainMenu") << "a game is left only for the menu: " << Where(line);
            }
            inPlay = path == "Scenes/Play";
            over = false;
            model = Board(5);
            continue;
        }
        if (!inPlay) continue;  // the menu's demonstration has rules of its own
        SCOPED_TRACE(Where(line));
        if (ev == "spawn") {
            ++spawns;
            const int cell = line.at("cell");
            EXPECT_FALSE(over);
            EXPECT_NE(cell, model.Piece()) << "a block under the piece";
            EXPECT_FALSE(model.HasBlock(cell)) << "a block on an occupied cell";
            model.Set(cell, line.at("kind") == "fixed" ? Board::Cell::Fixed : Board::Cell::Block);
        } else if (ev == "move") {
            ++moves;
            EXPECT_FALSE(over);
            const int from = line.at("from"), to = line.at("to"), count = line.at("count"), limit = line.at("limit");
            ASSERT_EQ(from, model.Piece());
            ASSERT_GT(count, 0);
            ASSERT_EQ((to - from) % count, 0);
            const SwipeDirection direction = DirectionOf(model, (to - from) / count);
            ASSERT_NE(direction, SwipeDirection::NONE);
            const Board::Slide slide = model.PlanSlide(direction);
            EXPECT_EQ(count, slide.count);
            EXPECT_EQ(limit, slide.limit);
            EXPECT_EQ(to, slide.to);
            // Everything in the run ends packed against its far end, in its old order.
            PoolVector<Board::Push> pushed;
            for (const json& pair : line.at("pushed")) pushed.push_back({pair.at(0).get<int>(), pair.at(1).get<int>()});
            EXPECT_EQ(pushed, slide.pushed);
            model.Apply(slide);
        } else if (ev == "clear") {
            ++clears;
            const Board::Clearing expected = model.FullLines();
            const PoolVector<int> cells = line.at("cells").get<PoolVector<int>>();
            EXPECT_EQ(cells, expected.cells);
            EXPECT_EQ(line.at("fixed").get<PoolVector<int>>(), expected.fixed);
            EXPECT_EQ(line.at("crossings").get<PoolVector<int>>(), expected.crossings);
            model.Clear(cells);
        } else if (ev == "continue_clear") {
            const PoolVector<int> cells = line.at("cells").get<PoolVector<int>>();
            EXPECT_EQ(cells, model.RowAndColumn());
            model.Clear(cells);
        } else if (ev == "board") {
            EXPECT_EQ(line.at("cells").get<std::string>(), model.ToString());
        } else if (ev == "decision") {
            const std::string result = line.at("result");
            EXPECT_EQ(result == "ready", model.CanMove()) << model.ToString();
            if (result == "gameover") over = true;
        } else if (ev == "gameover") {
            EXPECT_TRUE(over) << "posted without a game-over decision";
            EXPECT_FALSE(model.CanMove());
            ++games;
        }
    }
    // Game after game: menu, countdown, play, game over, menu again.
    EXPECT_GE(finishedGames, 3) << "fewer than three games ran to their end and back to the menu";
    EXPECT_EQ(games, finishedGames + (inPlay && over ? 1 : 0));
    EXPECT_GT(moves, 10);
    EXPECT_GT(clears, 0);
    EXPECT_GT(spawns, 9);
}

}  // namespace
