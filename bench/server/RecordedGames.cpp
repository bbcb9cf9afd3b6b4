/*
 * Plays one headless, self-played run per seed in a new temporary folder and turns each run that
 * reached a game over into a BenchGame held in memory. The runs share one replay path and one
 * trace path, so both files are read back before the next seed starts.
 */
#include "RecordedGames.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/HeadlessApp.h"
#include "platform/Log.h"
#include "platform/Replay.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"

namespace fs = std::filesystem;

std::vector<BenchGame> RecordGames(const std::vector<std::uint32_t>& seeds, double seconds) {
    std::string tmpl = (fs::temp_directory_path() / "shunt-games-XXXXXX").string();
    // mkdtemp fills in the X's inside the string itself, so the folder's path is taken only after
    // this call.
    if (!mkdtemp(tmpl.data())) return {};
    const fs::path dir = tmpl;
    Log::SetQuiet(true);
    std::vector<BenchGame> games;
    for (std::uint32_t seed : seeds) {
        RunOptions o;
        o.headless = true;
        o.seed = seed;
        o.seconds = seconds;
        o.autoplay = true;
        o.reachability = 2;
        // Seed 3 gets data3, so saved state from one run can't carry over into another.
        o.dataDir = (dir / ("data" + std::to_string(seed))).string();
        o.recordFile = (dir / "game.rpl").string();
        o.traceFile = (dir / "trace.jsonl").string();
        AppHooks hooks;
        hooks.setupScenes = [](Engine& engine, const RunOptions& opts) {
            RegisterGameScenes(engine);
            return opts.scene.empty() ? std::string(MainMenuScene::kPath) : opts.scene;
        };
        std::ostringstream sink;
        if (RunHeadless(o, hooks, sink, sink) != 0) continue;
        BenchGame game;
        bool over = false;
        std::ifstream trace(o.traceFile);
        for (std::string line; std::getline(trace, line);) {
            // With exceptions off, a malformed line yields a discarded value, which fails
            // is_object and is skipped.
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("ev", "") == "gameover") {
                game.score = j["score"].get<std::int64_t>();
                over = true;
            }
        }
        std::ifstream in(o.recordFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        game.replay = bytes.str();
        // frames stays 0 when the replay doesn't parse.
        if (const auto data = ParseReplay(game.replay, nullptr)) game.frames = static_cast<std::int64_t>(data->frames.size());
        if (over) games.push_back(std::move(game));
    }
    // The error_code form doesn't throw on a failed removal, so the recorded games still get
    // returned.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return games;
}
