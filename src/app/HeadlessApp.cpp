/*
 * Runs the game without a window, from start options to exit code. The setup settles the options
 * first, taking seed and scene from a replay or a resumed recording where there is one, then
 * prepares the data folder, and only then builds the engine on it. Recorder or player is hooked in
 * before the first scene opens, because building that scene can already ask for outside answers.
 * The loop then steps frames until a limit, a quit or the replay's end, and the results are read
 * while the engine still lives.
 */
#include "app/HeadlessApp.h"
#include "app/RunSetup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "app/AutoPlayer.h"
#include "app/FrameLoop.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "devices/headless/RecordingAudio.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "devices/local/LocalGamesService.h"
#include "devices/local/DesktopAppServices.h"
#include "pieces/LevelManager.h"
#include "pieces/ScoreCounter.h"
#include "platform/AppControl.h"
#include "screens/PausePanel.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/Trace.h"

// A variable that is set but empty counts as unset. With neither variable usable, the folder is
// relative to the working directory.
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
    // Answering Advance each time means the frame loop never enters its held state here, so the
    // result of RunFrame can be ignored.
    Poll PollInput(Engine&) override { return Poll::Advance; }
    void Present(Engine&, double, bool) override {}
};
}  // namespace

int RunHeadless(const RunOptions& givenOptions, const AppHooks& hooks, std::ostream& out, std::ostream& err) {
    // A working copy, since a replay or a resumed recording overrides some of what the caller
    // asked for.
    RunOptions options = givenOptions;
    std::optional<ReplayPlayer> player;
    // Declared before the engine, so it is destroyed after it: the replay's data folder must
    // outlast the engine that works in it.
    ReplayFolder replayFolder;
    if (!options.replayFile.empty()) {
        std::optional<ReplayData> data = LoadReplay(options.replayFile, err);
        if (!data) return 2;
        options.seed = data->header.seed;
        options.fps = data->header.fps;
        options.scene = data->header.firstScene;
        replayFolder.path = MakeReplayDataDir(data->header);
        if (replayFolder.path.empty()) {
            err << "shunt: no temporary folder to replay " << options.replayFile << " in\n";
            return 1;
        }
        options.dataDir = replayFolder.path;
        // The move comes last because the header is still read above.
        player.emplace(std::move(*data));
    }
    std::optional<ReplayData> resumed;
    std::optional<ReplayPlayer> catchUp;
    if (options.resume) {
        resumed = LoadResumable(options.recordFile, err);
        if (resumed) {
            options.seed = resumed->header.seed;
            options.scene = resumed->header.firstScene;
            // The player gets its own copy: the recording's header and frames are needed again
            // below, for the data files and for catching up.
            catchUp.emplace(*resumed);
        }
    }
    RunFiles files;
    if (!OpenRunFiles(options, files, err)) return 2;
    std::optional<ScriptedInput>& script = files.script;
    const EngineOptions engineOptions = MakeEngineOptions(options);
    // Puts the data files back as the recording found them. This has to happen before the engine
    // is built on that folder.
    if (resumed) RestoreDataFiles(resumed->header, engineOptions.dataDir);
    // Posting online sends each score with the replay of its game: such runs are always
    // recorded, into the data folder's replays/ unless --record names a file.
    std::optional<ReplayLibrary> library;
    std::string recordFile = options.recordFile;
    // Replays and resumed runs are left out, as is a run with its own record file. If the library
    // cannot make its folder, Begin returns an empty path and the run goes on without a recorder.
    if (!player && !resumed && recordFile.empty() &&
        LeaderboardUrl::Parse(ConfiguredLeaderboardUrl(options, engineOptions.dataDir), nullptr)) {
        library.emplace(engineOptions.dataDir / "replays");
        recordFile = library->Begin(ReplayLibrary::NowUtc()).string();
    }
    std::optional<ReplayRecorder> recorder;
    ReplayHeader header;
    if (resumed) {
        // No header is made here: a resumed recording already has one.
        recorder.emplace();
    } else if (!recordFile.empty()) {
        // The header takes in the settings and leaderboard files, so it is made before the engine
        // exists and can change them.
        header = MakeReplayHeader(options, engineOptions);
        recorder.emplace();
    }
    // The audio device and the services outlive the engine (see RunServices).
    RecordingAudio audio;
    RunServices services(options);
    if (recorder) services.SetRecorder(&*recorder);
    if (player) services.SetPlayer(&*player);
    if (catchUp) services.SetPlayer(&*catchUp);
    // Locals are destroyed in reverse order, so the engine goes before the services, the audio,
    // the recorder and the players it holds pointers to. Keep new objects that it points to above
    // this line.
    Engine engine(engineOptions);
    services.Attach(engine, audio);
    if (recorder) engine.SetOutsideTap(&*recorder);
    if (player) engine.SetOutsideTap(&*player);
    if (catchUp) engine.SetOutsideTap(&*catchUp);
    engine.SetTrace(&files.trace);
    LogToTrace logToTrace(engine);
    RunLog runLog(options, engine);

    // The taps must be in place by now: answers asked for while the first scene is built belong to
    // the first recorded frame.
    if (!OpenFirstScene(engine, options, hooks, err)) return 2;
    HeadlessDevices devices;
    if (catchUp) {
        if (!CatchUp(engine, devices, services, *catchUp, *recorder, options.recordFile, *resumed, err)) return 1;
    } else if (recorder && !OpenRecording(*recorder, header, engine, recordFile, err)) {
        return 2;
    }

    std::optional<AutoPlayer> autoplayer;
    // Uses the seed as settled above, so a resumed run gives the built-in player the recording's
    // seed.
    if (options.autoplay) autoplayer.emplace(options.seed);

    const double step = 1.0 / static_cast<double>(options.fps);
    // With only a frame limit, the time limit is switched off by -1. With neither, 300 seconds
    // apply; with both, whichever is reached first ends the run. So 600 frames alone run to 600,
    // however long the game time.
    std::optional<std::int64_t> frameLimit = options.frames;
    double secondsLimit = options.seconds.value_or(kDefaultHeadlessSeconds);
    if (options.frames && !options.seconds) secondsLimit = -1.0;

    FrameLoop loop(engine, devices, script ? &*script : nullptr, autoplayer ? &*autoplayer : nullptr);
    if (recorder) loop.SetRecorder(&*recorder);
    if (player) loop.SetPlayer(&*player);
    FrameStats stats;
    using Clock = std::chrono::steady_clock;
    const auto runStart = Clock::now();
    for (;;) {
        const std::int64_t done = engine.time().frameCount();
        if (player) {
            // A replay runs exactly its own frames, as fast as they go.
            if (player->Done()) break;
            // The caller's frame limit can still shorten a replay; the time limits do not apply to
            // it.
            if (givenOptions.frames && done >= *givenOptions.frames) break;
        } else {
            if (frameLimit && done >= *frameLimit) break;
            // A paused game's clock stands: the run's length is then counted in real time.
            if (secondsLimit >= 0.0 && RunClock(engine) + kTimeEpsilon >= secondsLimit) break;
            if (script && script->QuitRequested()) break;
        }
        // A replay dictates its recorded step. Otherwise the test hook may supply one, and the
        // fixed step is the fallback.
        const double frameStep = player ? player->NextStep() : hooks.frameTime ? hooks.frameTime(done, step) : step;

        // The first second of game time is warm-up and stays out of the statistics. The epsilon
        // keeps rounding in the summed steps from costing one more frame.
        const bool steady = engine.time().timePrecise() + kTimeEpsilon >= 1.0;
        // Read before the first clock reading, and again after the second, so that counting
        // allocations does not add to the measured frame time.
        const std::uint64_t allocsBefore = hooks.allocations ? hooks.allocations() : 0;
        const auto t0 = Clock::now();
        loop.RunFrame(frameStep);
        const auto t1 = Clock::now();
        // Esc on the bare menu ends the run after its frame.
        const bool quit = engine.State<AppControl>().quit;
        const std::uint64_t allocsAfter = hooks.allocations ? hooks.allocations() : 0;
        if (steady && options.stats)
            stats.Add(std::chrono::duration<double, std::micro>(t1 - t0).count(), allocsAfter - allocsBefore);
        // Checked after the statistics, so the quitting frame is still counted.
        if (quit) break;
    }
    files.trace.Close();  // what the teardown does is not part of the run
    if (recorder) recorder->Finish();
    if (library && recorder) {
        // The score comes from the live scene, so this must stay ahead of the engine's
        // destruction. A scene without a counter reports 0, which cannot lower the entry because
        // Update keeps the larger score.
        const ScoreCounter* score = engine.FindObjectOfType<ScoreCounter>();
        library->Update(recordFile, score ? score->Value() : 0, LevelManager::CurrentLevelIndex(engine),
                        engine.time().timePrecise());
    }
    int exitCode = 0;
    // A truncated replay only gets a message, while a divergence also makes the exit code 1.
    if (player) {
        const double seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
        if (!player->Complete())
            err << "shunt: " << options.replayFile << ": cut short after frame " << player->FrameCount()
                << " (the run was stopped or the file truncated); played up to there\n";
        if (player->DivergedAt()) {
            err << "shunt: " << options.replayFile << ": the game went another way at frame " << *player->DivergedAt()
                << ": " << player->DivergedWhy() << "\n";
            exitCode = 1;
        }
        // The speed is frames over real time: 3600 frames in 2 seconds print 1800. The lower bound
        // on the seconds prevents a division by zero.
        if (options.stats)
            out << "{\"replay_frames\":" << engine.time().frameCount() << ",\"replay_fps\":"
                << static_cast<std::int64_t>(static_cast<double>(engine.time().frameCount()) / std::max(seconds, 1e-9))
                << "}\n";
    }
    if (options.stats) out << stats.JsonLine() << "\n";
    return exitCode;
}
