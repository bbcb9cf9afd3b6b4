// What the online leaderboard adds to a frame when nothing is on the way: the demo scene's
// frame with the online games service (its worker running, signed in) against the same frame
// with the local one. Goal: no heap allocation and no measurable time of its own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "alloc/AllocCounter.h"
#include "demo/DemoScene.h"
#include "devices/local/LocalGamesService.h"
#include "devices/online/OnlineGamesService.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace {
namespace fs = std::filesystem;

void RunFrames(benchmark::State& state, Engine& engine) {
    for (int i = 0; i < 120; ++i) {
        engine.input().BeginFrame();
        engine.Frame(1.0 / 60.0);
    }
    const std::uint64_t before = AllocCounter::Allocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.input().BeginFrame();
        engine.Frame(1.0 / 60.0);
        ++frames;
    }
    const std::uint64_t allocs = AllocCounter::Allocations() - before;
    state.counters["heap_allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

fs::path Folder(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
}  // namespace

static void BM_FrameWithLocalLeaderboard(benchmark::State& state) {
    const fs::path dir = Folder("shunt-bench-local");
    {
        Engine engine(EngineOptions{0, dir});
        LocalGamesService games(engine.settings(), dir);
        engine.SetGamesService(&games);
        games.SignIn({});
        DemoScene::Register(engine);
        engine.LoadSceneNow(DemoScene::kPath);
        RunFrames(state, engine);
        engine.SetGamesService(nullptr);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_FrameWithLocalLeaderboard);

static void BM_FrameWithOnlineLeaderboard(benchmark::State& state) {
    const fs::path dir = Folder("shunt-bench-online");
    Log::SetQuiet(true);
    {
        Engine engine(EngineOptions{0, dir});
        engine.settings().SetString(OnlineGamesService::kTokenKey, "bench");
        // Port 9 on loopback: nothing there, so the one request the rename sends fails at once.
        OnlineTiming once;
        once.backoffSeconds.clear();
        OnlineGamesService games(engine.settings(), dir, *LeaderboardUrl::Parse("http://127.0.0.1:9", nullptr), false,
                                 once);
        engine.SetGamesService(&games);
        games.SignIn({});
        games.SetPlayerName("Bench");  // the worker thread is up from here on
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // and its one answer is in
        DemoScene::Register(engine);
        engine.LoadSceneNow(DemoScene::kPath);
        RunFrames(state, engine);
        engine.SetGamesService(nullptr);
    }
    Log::SetQuiet(false);
    fs::remove_all(dir);
}
BENCHMARK(BM_FrameWithOnlineLeaderboard);
