// Verification throughput: replays verified per second on one core, for a ten-minute game and
// for the two-minute games the load script posts.
#include <benchmark/benchmark.h>

#include "RecordedGames.h"
#include "server/Verifier.h"

namespace {
// Both statics are filled on the first call whichever length is asked for, so that call records
// all nine runs; later calls only pick one. It must therefore stay outside the timed loop. 600
// selects the long game and 120 the short one.
const BenchGame& Game(double seconds) {
    static const BenchGame tenMinutes = [] {
        auto games = RecordGames({1, 2, 3, 4, 5, 6, 7, 8}, 600);
        // The longest game: the most frames to play.
        BenchGame best;
        // The strict comparison keeps the earlier of two equally long games. With no games, best
        // keeps its empty replay, which Verify checks for.
        for (auto& g : games)
            if (g.frames > best.frames) best = std::move(g);
        return best;
    }();
    static const BenchGame twoMinutes = [] {
        auto games = RecordGames({1}, 120);
        return games.empty() ? BenchGame{} : games.front();
    }();
    return seconds > 300 ? tenMinutes : twoMinutes;
}

void Verify(benchmark::State& state, double seconds) {
    const BenchGame& game = Game(seconds);
    if (game.replay.empty()) {
        state.SkipWithError("no recorded game ended");
        return;
    }
    for (auto _ : state) {
        const VerifyResult result = VerifyReplay(game.replay, game.score, {});
        if (!result.verdict.accepted) state.SkipWithError(result.verdict.reason.c_str());
    }
    state.counters["frames"] = static_cast<double>(game.frames);
    state.counters["replay_bytes"] = static_cast<double>(game.replay.size());
    // kIsRate divides the value by the measured time: 50 iterations in 2 s report 25.
    state.counters["verified_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Frames count as sixtieths of a second: 36000 frames are 600 s of play, so 10 iterations in 2
    // s report 3000.
    state.counters["game_s_per_cpu_s"] = benchmark::Counter(
        static_cast<double>(game.frames) / 60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

static void BM_VerifyTenMinuteGame(benchmark::State& state) { Verify(state, 600); }
// UseRealTime bases the rates on wall-clock time.
BENCHMARK(BM_VerifyTenMinuteGame)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_VerifyTwoMinuteGame(benchmark::State& state) { Verify(state, 120); }
BENCHMARK(BM_VerifyTwoMinuteGame)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
