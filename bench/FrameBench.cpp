// One frame of a scene with 60 objects, 20 running routines and 30 running tweens:
// time per frame and heap allocations per frame (goal: none in a steady-state frame).
#include <benchmark/benchmark.h>

#include "alloc/AllocCounter.h"
#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "demo/DemoScene.h"

static void BM_DemoSceneFrame(benchmark::State& state) {
    Engine engine;
    DemoScene::Register(engine);
    engine.LoadSceneNow(DemoScene::kPath);
    // Past the start-up frames, into the steady state.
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
    state.counters["heap_allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    state.counters["routines"] = static_cast<double>(engine.routines().RunningCount());
    state.counters["tweens"] = static_cast<double>(engine.tweens().Count());
    state.counters["objects"] = static_cast<double>(engine.ObjectCount());
}
BENCHMARK(BM_DemoSceneFrame);

BENCHMARK_MAIN();
