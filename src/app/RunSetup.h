#pragma once
// What both frame loops (headless and desktop) set up the same way: the input script and the
// trace file read before anything runs, the engine's options, and the log going into the trace.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/RunOptions.h"
#include "app/TappedAppServices.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "devices/local/LocalGamesService.h"
#include "devices/local/DesktopAppServices.h"
#include "devices/online/OnlineGamesService.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Trace.h"

class FrameDevices;
class RunServices;

struct RunFiles {
    std::optional<ScriptedInput> script;
    Trace trace;
};

// False after one error line on `err` (a bad script names its line; a trace that cannot be
// created names the file); nothing has been written anywhere then.
bool OpenRunFiles(const RunOptions& options, RunFiles& files, std::ostream& err);

EngineOptions MakeEngineOptions(const RunOptions& options);

// What --seconds and --screenshot count: the game's time, plus the real time it spent paused
// (its clock stands then, and a paused run must still end).
double RunClock(Engine& engine);

struct AppHooks;
// Registers the scenes and loads the first one; false after one error line when the scene
// asked for does not exist.
bool OpenFirstScene(Engine& engine, const RunOptions& options, const AppHooks& hooks, std::ostream& err);

// The online leaderboard's address as configured: --leaderboard-url, else the setting
// leaderboard_url in the data folder; empty: the local leaderboard. Not checked here.
std::string ConfiguredLeaderboardUrl(const RunOptions& options, const std::filesystem::path& dataDir);

// --record: the replay's header, with the data folder's files as they are before the engine
// opens them (call before making the engine).
ReplayHeader MakeReplayHeader(const RunOptions& options, const EngineOptions& engineOptions);
// Opens the replay once the first scene is known; false after one error line.
bool OpenRecording(ReplayRecorder& recorder, ReplayHeader header, const Engine& engine, const std::string& file,
                   std::ostream& err);

// --replay: the whole file, or nullopt after one line naming it (not a replay, another
// version, damaged).
std::optional<ReplayData> LoadReplay(const std::string& path, std::ostream& err);
// --resume: the replay in `path` when it was cut short and can be gone on with; else nullopt
// after one line saying why there is nothing to resume.
std::optional<ReplayData> LoadResumable(const std::string& path, std::ostream& err);
// Puts back the data folder's files as the recorded run found them: the game re-simulated from
// there writes again what it wrote. The online leaderboard's token, which no replay holds,
// stays as the folder has it.
void RestoreDataFiles(const ReplayHeader& header, const std::filesystem::path& dataDir);
// Re-simulates a cut-short game up to its last recorded frame with `player` as the engine's
// outside (set before the first scene opened), then hands the outside to `recorder`, which goes
// on with the same file. False after one error line.
bool CatchUp(Engine& engine, FrameDevices& devices, RunServices& services, ReplayPlayer& player,
             ReplayRecorder& recorder, const std::string& path, const ReplayData& data, std::ostream& err);

// A fresh data folder holding what the recorded run's folder held when it began.
std::string MakeReplayDataDir(const ReplayHeader& header);

// The folder a replay runs in: made for it, removed after it.
struct ReplayFolder {
    std::string path;
    ReplayFolder() = default;
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
    ~ReplayFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The engine outlives the devices declared after it: this unhooks them first, whatever the way
// out of the block (the scene's OnDestroy calls still reach an audio device).
struct UnhookDevices {
    explicit UnhookDevices(Engine& hooked) : engine(hooked) {}
    Engine& engine;
    UnhookDevices(const UnhookDevices&) = delete;
    UnhookDevices& operator=(const UnhookDevices&) = delete;
    ~UnhookDevices() {
        engine.SetDrawer(nullptr);
        engine.SetAudioDevice(nullptr);
    }
};

// While alive, every developer log line logged on this thread also goes into the engine's
// trace as a `log` event. Engines taking turns on one thread each hold one while they run.
class LogToTrace {
public:
    explicit LogToTrace(Engine& engine);
    LogToTrace(const LogToTrace&) = delete;
    LogToTrace& operator=(const LogToTrace&) = delete;

private:
    Log::ScopedListener listener_;
};

// While alive: info lines on the console only with --verbose, and every line in shunt.log in
// the data folder (emptied at each start), for a bug report.
class RunLog {
public:
    RunLog(const RunOptions& options, const Engine& engine);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    static constexpr const char* kFileName = "shunt.log";
};

// The desktop stand-ins for the phone's services: app services (with the reachability the
// command line asked for), house ads and the games service: the online leaderboard when one
// is configured, else the local one. Made before the engine, so that they outlive it: the
// scene's sources and ads release them as the engine goes.
class RunServices {
public:
    explicit RunServices(const RunOptions& options);
    // Hooks the services and the audio device into the engine (the games service needs the
    // engine's settings store, so it is made here).
    void Attach(Engine& engine, AudioDevice& audio);
    // Recording or replaying: the network's answers pass the replay (before Attach). While
    // recording, a score posted online goes with the replay so far; played back, the online
    // leaderboard sends nothing.
    void SetRecorder(ReplayRecorder* recorder) {
        tapped_.SetRecorder(recorder);
        recorder_ = recorder;
    }
    void SetPlayer(ReplayPlayer* player);
    // The online leaderboard when one is in use.
    OnlineGamesService* Online() { return online_ ? &*online_ : nullptr; }

private:
    DesktopAppServices app_;
    TappedAppServices tapped_{app_};
    HouseAds ads_;
    std::string leaderboardUrl_;
    ReplayRecorder* recorder_ = nullptr;
    ReplayPlayer* player_ = nullptr;
    std::optional<LocalGamesService> games_;
    std::optional<OnlineGamesService> online_;
};
