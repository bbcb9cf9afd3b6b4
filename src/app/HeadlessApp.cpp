#include "app/HeadlessApp.h"
#include "app/RunSetup.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "app/AutoPlayer.h"
#include "app/FrameLoop.h"
#include "devices/headless/RecordingAudio.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "devices/local/LocalGamesService.h"
#include "devices/local/DesktopAppServices.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/Trace.h"

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/shunt";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/shunt";
    return ".shunt-data";
}

namespace {
// Runs that name no end stop here, so a forgotten flag cannot spin forever.
constexpr double kDefaultHeadlessSeconds = 300.0;

// Nothing to poll and nothing to show: the script and the built-in player are the input.
class HeadlessDevices : public FrameDevices {
public:
    Poll PollInput(Engine&) override { return Poll::Advance; }
    void Present(Engine&, double, bool) override {}
};
}  // namespace

int RunHeadless(const RunOptions& options, const AppHooks& hooks, std::ostream& out, std::ostream& err) {
    RunFiles files;
    if (!OpenRunFiles(options, files, err)) return 2;
    std::optional<ScriptedInput>& script = files.script;
    const EngineOptions engineOptions = MakeEngineOptions(options);
    // The audio device and the services outlive the engine (see RunServices).
    RecordingAudio audio;
    RunServices services(options);
    Engine engine(engineOptions);
    services.Attach(engine, audio);
    engine.SetTrace(&files.trace);
    LogToTrace logToTrace(engine);
    RunLog runLog(options, engine);

    if (!OpenFirstScene(engine, options, hooks, err)) return 2;

    std::optional<AutoPlayer> autoplayer;
    if (options.autoplay) autoplayer.emplace(options.seed);

    const double step = 1.0 / static_cast<double>(options.fps);
    std::optional<std::int64_t> frameLimit = options.frames;
    double secondsLimit = options.seconds.value_or(kDefaultHeadlessSeconds);
    if (options.frames && !options.seconds) secondsLimit = -1.0;

    HeadlessDevices devices;
    FrameLoop loop(engine, devices, script ? &*script : nullptr, autoplayer ? &*autoplayer : nullptr);
    FrameStats stats;
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const std::int64_t done = engine.time().frameCount();
        if (frameLimit && done >= *frameLimit) break;
        if (secondsLimit >= 0.0 && engine.time().timePrecise() + kTimeEpsilon >= secondsLimit) break;
        if (script && script->QuitRequested()) break;

        const bool steady = engine.time().timePrecise() + kTimeEpsilon >= 1.0;
        const std::uint64_t allocsBefore = hooks.allocations ? hooks.allocations() : 0;
        const auto t0 = Clock::now();
        loop.RunFrame(step);
        const auto t1 = Clock::now();
        const std::uint64_t allocsAfter = hooks.allocations ? hooks.allocations() : 0;
        if (steady && options.stats)
            stats.Add(std::chrono::duration<double, std::micro>(t1 - t0).count(), allocsAfter - allocsBefore);
    }
    files.trace.Close();  // what the teardown does is not part of the run
    if (options.stats) out << stats.JsonLine() << "\n";
    return 0;
}
