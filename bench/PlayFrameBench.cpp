// Whole headless games with the built-in player, on the menu and in play: the frame time and
// how many frames touch the heap (goal: fewer than 1 in 100 over 30 s, play median <= 10 us,
// menu <= 5 us). Each iteration is one 30-second run; the counters are that run's --stats.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "alloc/AllocCounter.h"
#include "app/HeadlessApp.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"

namespace {
namespace fs = std::filesystem;

void RunGame(benchmark::State& state, bool autoplay) {
    Log::SetQuiet(true);
    const fs::path dir = fs::temp_directory_path() / ("shunt-play-bench-" + std::to_string(::getpid()));
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        RegisterGameScenes(engine);
        return o.scene.empty() ? std::string(MainMenuScene::kPath) : o.scene;
    };
    hooks.allocations = [] { return AllocCounter::Allocations(); };
    nlohmann::json last;
    for (auto _ : state) {
        fs::remove_all(dir);
        RunOptions o;
        o.headless = true;
        o.seed = static_cast<std::uint32_t>(state.range(0));
        o.seconds = 30;
        o.autoplay = autoplay;
        o.reachability = 2;
        o.stats = true;
        o.dataDir = (dir / "data").string();
        std::ostringstream out, err;
        RunHeadless(o, hooks, out, err);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("{\"frames\"", 0) == 0) last = nlohmann::json::parse(line);
    }
    fs::remove_all(dir);
    if (last.is_object()) {
        state.counters["frame_us_median"] = last.value("frame_us_median", 0.0);
        state.counters["frame_us_p99"] = last.value("frame_us_p99", 0.0);
        state.counters["heap_allocs_per_frame"] = last.value("heap_allocs_per_frame", 0.0);
        state.counters["frames_without_alloc_pct"] = last.value("frames_without_alloc_pct", 0.0);
    }
}

void BM_PlayThirtySeconds(benchmark::State& state) { RunGame(state, true); }
void BM_MenuThirtySeconds(benchmark::State& state) { RunGame(state, false); }
}  // namespace

BENCHMARK(BM_PlayThirtySeconds)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuThirtySeconds)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
