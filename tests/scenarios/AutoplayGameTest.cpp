// A whole game played by the built-in player, headless, checked line by line from the trace
// against a board model of our own: every spawn, move, clear and board line must agree with
// the board as it stood before it, and the game must end exactly when no move is left.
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

#include "support/RunShunt.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {


// The 5 x 5 board as the rules define it: '.' empty, 'B' block, 'C' fixed block; the piece's
// cell is empty in the board and kept apart.
struct Model {
    static constexpr int n = 5;
    std::string cells = std::string(25, '.');
    int piece = 12;

    bool Empty(int c) const { return c != piece && cells[static_cast<std::size_t>(c)] == '.'; }
    bool Filled(int c) const { return c != piece && cells[static_cast<std::size_t>(c)] != '.'; }

    std::string Picture() const {
        std::string s = cells;
        s[static_cast<std::size_t>(piece)] = 'P';
        return s;
    }

    // The run from the piece with `step`: the cells up to the edge, cut before a fixed block.
    // Returns count and limit as the move rule defines them.
    void Scan(int step, int& count, int& limit) const {
        count = 0;
        limit = piece;
        for (int c = piece;;) {
            const int next = c + step;
            if (next < 0 || next >= n * n) break;
            if ((step == 1 || step == -1) && next / n != c / n) break;
            c = next;
            limit = c;
            if (cells[static_cast<std::size_t>(c)] == 'C') break;
            if (cells[static_cast<std::size_t>(c)] == '.') ++count;
        }
    }

    bool CanMove() const {
        for (int step : {-1, 1, -n, n}) {
            int count = 0, limit = 0;
            Scan(step, count, limit);
            if (count > 0) return true;
        }
        return false;
    }

    // Full rows (row by row), then full columns' cells not in a full row; crossings apart.
    std::vector<int> Clearing(std::vector<int>& crossings) const {
        std::vector<int> out;
        auto inOut = [&](int c) { return std::find(out.begin(), out.end(), c) != out.end(); };
        for (int r = 0; r < n; ++r) {
            bool full = true;
            for (int k = 0; k < n; ++k) full = full && Filled(r * n + k);
            if (full)
                for (int k = 0; k < n; ++k) out.push_back(r * n + k);
        }
        for (int col = 0; col < n; ++col) {
            bool full = true;
            for (int k = 0; k < n; ++k) full = full && Filled(col + k * n);
            if (!full) continue;
            for (int k = 0; k < n; ++k) {
                const int c = col + k * n;
                if (inOut(c))
                    crossings.push_back(c);
                else
                    out.push_back(c);
            }
        }
        return out;
    }
};

std::string Where(const json& line) { return "frame " + std::to_string(line.value("f", -1)) + ": " + line.dump(); }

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
    Model model;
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
            model = Model{};
            continue;
        }
        if (!inPlay) continue;  // the menu's demonstration has rules of its own
        SCOPED_TRACE(Where(line));
        if (ev == "spawn") {
            ++spawns;
            const int cell = line.at("cell");
            EXPECT_FALSE(over);
            EXPECT_NE(cell, model.piece) << "a block under the piece";
            EXPECT_EQ(model.cells[static_cast<std::size_t>(cell)], '.') << "a block on an occupied cell";
            model.cells[static_cast<std::size_t>(cell)] = line.at("kind") == "fixed" ? 'C' : 'B';
        } else if (ev == "move") {
            ++moves;
            EXPECT_FALSE(over);
            const int from = line.at("from"), to = line.at("to"), count = line.at("count"), limit = line.at("limit");
            ASSERT_EQ(from, model.piece);
            ASSERT_GT(count, 0);
            ASSERT_EQ((to - from) % count, 0);
            const int step = (to - from) / count;
            int expectCount = 0, expectLimit = 0;
            model.Scan(step, expectCount, expectLimit);
            EXPECT_EQ(count, expectCount);
            EXPECT_EQ(limit, expectLimit);
            // Everything in the run ends packed against its far end, in its old order.
            std::vector<std::array<int, 2>> expectPushed;
            int k = 0;
            for (int c = from + step; c != limit; c += step)
                if (model.cells[static_cast<std::size_t>(c)] == 'B') expectPushed.push_back({c, to + (++k) * step});
            std::vector<std::array<int, 2>> pushed;
            for (const json& pair : line.at("pushed")) pushed.push_back({pair.at(0).get<int>(), pair.at(1).get<int>()});
            EXPECT_EQ(pushed, expectPushed);
            for (const auto& p : expectPushed) model.cells[static_cast<std::size_t>(p[0])] = '.';
            for (const auto& p : expectPushed) model.cells[static_cast<std::size_t>(p[1])] = 'B';
            model.piece = to;
        } else if (ev == "clear") {
            ++clears;
            std::vector<int> crossings;
            const std::vector<int> expected = model.Clearing(crossings);
            const std::vector<int> cells = line.at("cells").get<std::vector<int>>();
            EXPECT_EQ(cells, expected);
            std::vector<int> fixed;
            for (int c : expected)
                if (model.cells[static_cast<std::size_t>(c)] == 'C') fixed.push_back(c);
            EXPECT_EQ(line.at("fixed").get<std::vector<int>>(), fixed);
            EXPECT_EQ(line.at("crossings").get<std::vector<int>>(), crossings);
            for (int c : cells) model.cells[static_cast<std::size_t>(c)] = '.';
        } else if (ev == "continue_clear") {
            for (int c : line.at("cells").get<std::vector<int>>()) model.cells[static_cast<std::size_t>(c)] = '.';
        } else if (ev == "board") {
            EXPECT_EQ(line.at("cells").get<std::string>(), model.Picture());
        } else if (ev == "decision") {
            const std::string result = line.at("result");
            EXPECT_EQ(result == "ready", model.CanMove()) << model.Picture();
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
