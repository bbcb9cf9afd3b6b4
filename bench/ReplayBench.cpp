// A ten-minute game recorded on a windowed loop's uneven clock (the built-in player, house ads
// on a local network): the replay's size, and how fast it plays back headless.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/HeadlessApp.h"
#include "platform/Log.h"
#include "platform/Replay.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"

namespace {
namespace fs = std::filesystem;

// Both the recording and the playback get their scenes from these hooks, so an empty scene option
// starts at the main menu in each. Only the recording passes true; playback and resume leave
// frameTime unset.
AppHooks Hooks(bool jittered) {
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        RegisterGameScenes(engine);
        return o.scene.empty() ? std::string(MainMenuScene::kPath) : o.scene;
    };
    if (jittered)
        hooks.frameTime = [](std::int64_t frame, double) {
            // The remainder runs from 0 to 10, so the offset lies between -5 and 5 steps of 0.7 ms
            // and frames last about 13.2 to 20.2 ms. Frame 0 gives -5 and frame 1 gives +5, since
            // 7919 % 11 is 10. It depends on the frame number alone, so every recording sees the
            // same uneven clock.
            return QuantizeToReplayTicks(1.0 / 60.0 + static_cast<double>((frame * 7919) % 11 - 5) * 0.0007);
        };
    return hooks;
}

// Owns the temporary folder: the constructor plays and records the whole game into it, and the
// destructor deletes it.
struct TenMinuteGame {
    fs::path dir = fs::temp_directory_path() / ("shunt-replay-bench-" + std::to_string(::getpid()));
    fs::path file = dir / "ten-minutes.rpl";
    TenMinuteGame() {
        Log::SetQuiet(true);
        fs::create_directories(dir);
        RunOptions o;
        o.headless = true;
        o.seed = 1;
        o.seconds = 600;
        o.autoplay = true;
        o.reachability = 2;
        o.dataDir = (dir / "data").string();
        o.recordFile = file.string();
        std::ostringstream sink;
        RunHeadless(o, Hooks(true), sink, sink);
    }
    ~TenMinuteGame() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const TenMinuteGame& Game() {
    // Recorded on the first call, then shared by both benchmarks and removed at program exit.
    static const TenMinuteGame game;
    return game;
}
}  // namespace

static void BM_ReplayTenMinuteGame(benchmark::State& state) {
    const TenMinuteGame& game = Game();
    RunOptions o;
    o.headless = true;
    o.replayFile = game.file.string();
    std::ifstream in(game.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto data = ParseReplay(bytes.str(), nullptr);
    if (!data) state.SkipWithError("the recorded game does not read");
    // SkipWithError does not return from the function, so data may still be null here.
    const auto frames = static_cast<std::int64_t>(data ? data->frames.size() : 0);
    for (auto _ : state) {
        std::ostringstream sink;
        if (RunHeadless(o, Hooks(false), sink, sink) != 0) state.SkipWithError(sink.str().c_str());
    }
    state.counters["replay_bytes"] = static_cast<double>(fs::file_size(game.file));
    state.counters["frames"] = static_cast<double>(frames);
    // kIsRate divides by the elapsed time, so the total over all iterations is passed in.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayTenMinuteGame)->Unit(benchmark::kMillisecond);

// Resuming the same game cut short at its last frame: the whole re-simulation, on one core.
static void BM_ResumeTenMinuteGame(benchmark::State& state) {
    const TenMinuteGame& game = Game();
    std::ifstream in(game.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto data = ParseReplay(bytes.str(), nullptr);
    if (!data) {
        state.SkipWithError("the recorded game does not read");
        return;
    }
    data->complete = false;  // as a kill leaves it
    const std::string cut = EncodeReplay(*data);
    const fs::path file = game.dir / "cut.rpl";
    RunOptions o;
    o.headless = true;
    o.resume = true;
    o.recordFile = file.string();
    o.frames = static_cast<std::int64_t>(data->frames.size());  // nothing live after it
    o.dataDir = (game.dir / "resume-data").string();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration must start from the same cut recording at the path the run is given. The
        // temporary stream closes at the end of this statement, so the bytes are on file before
        // RunHeadless opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << cut;
        state.ResumeTiming();
        std::ostringstream sink;
        if (RunHeadless(o, Hooks(false), sink, sink) != 0) state.SkipWithError(sink.str().c_str());
    }
    state.counters["frames"] = static_cast<double>(data->frames.size());
}
BENCHMARK(BM_ResumeTenMinuteGame)->Unit(benchmark::kMillisecond);
