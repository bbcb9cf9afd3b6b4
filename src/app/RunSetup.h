#pragma once
// What both frame loops (headless and desktop) set up the same way: the input script and the
// trace file read before anything runs, the engine's options, and the log going into the trace.
#include <iosfwd>
#include <optional>

#include "app/RunOptions.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "devices/local/LocalGamesService.h"
#include "devices/local/DesktopAppServices.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Trace.h"

struct RunFiles {
    std::optional<ScriptedInput> script;
    Trace trace;
};

// False after one error line on `err` (a bad script names its line; a trace that cannot be
// created names the file); nothing has been written anywhere then.
bool OpenRunFiles(const RunOptions& options, RunFiles& files, std::ostream& err);

EngineOptions MakeEngineOptions(const RunOptions& options);

struct AppHooks;
// Registers the scenes and loads the first one; false after one error line when the scene
// asked for does not exist.
bool OpenFirstScene(Engine& engine, const RunOptions& options, const AppHooks& hooks, std::ostream& err);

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
// command line asked for), house ads and the local games service. Made before the engine,
// so that they outlive it: the scene's sources and ads release them as the engine goes.
class RunServices {
public:
    explicit RunServices(const RunOptions& options);
    // Hooks the services and the audio device into the engine (the games service needs the
    // engine's settings store, so it is made here).
    void Attach(Engine& engine, AudioDevice& audio);

private:
    DesktopAppServices app_;
    HouseAds ads_;
    std::optional<LocalGamesService> games_;
};
