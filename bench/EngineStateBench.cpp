// What reaching per-engine state costs: a lookup in an engine holding as many states as a
// play scene makes, and resolving a handle through the engine's table.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"

namespace {
template <int N>
struct Slot {
    int value = N;
};

template <int... N>
void MakeStates(Engine& engine, std::integer_sequence<int, N...>) {
    (engine.State<Slot<N>>(), ...);
}
}  // namespace

// The last of 12 states: the longest search the game makes.
static void BM_EngineStateLookup(benchmark::State& state) {
    Engine engine;
    MakeStates(engine, std::make_integer_sequence<int, 12>{});
    for (auto _ : state) benchmark::DoNotOptimize(engine.State<Slot<11>>().value);
}
BENCHMARK(BM_EngineStateLookup);

static void BM_RefGet(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 500; ++i) engine.CreateObject("o");
    const Ref<GameObject> ref(&engine.CreateObject("target"));
    for (auto _ : state) benchmark::DoNotOptimize(ref.Get());
}
BENCHMARK(BM_RefGet);
