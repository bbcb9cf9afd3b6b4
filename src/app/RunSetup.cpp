#include "app/RunSetup.h"

#include <ostream>
#include <string>

#include "app/HeadlessApp.h"
#include "platform/InputScript.h"
#include "platform/Log.h"

namespace {
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}
}  // namespace

bool OpenRunFiles(const RunOptions& options, RunFiles& files, std::ostream& err) {
    if (!options.inputFile.empty()) {
        try {
            files.script.emplace(LoadInputScript(options.inputFile));
        } catch (const InputScriptError& e) {
            err << "shunt: " << e.what() << "\n";
            return false;
        }
    }
    if (!options.traceFile.empty()) {
        std::string why;
        if (!files.trace.Open(options.traceFile, &why)) {
            err << "shunt: " << why << "\n";
            return false;
        }
    }
    return true;
}

EngineOptions MakeEngineOptions(const RunOptions& options) {
    EngineOptions engineOptions;
    engineOptions.seed = options.seed;
    engineOptions.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    return engineOptions;
}

bool OpenFirstScene(Engine& engine, const RunOptions& options, const AppHooks& hooks, std::ostream& err) {
    const std::string scene = hooks.setupScenes(engine, options);
    if (!engine.HasScene(scene)) {
        err << "shunt: no scene named '" << scene << "'\n";
        return false;
    }
    engine.LoadSceneNow(scene);
    return true;
}

LogToTrace::LogToTrace(Engine& engine)
    : listener_([&engine](LogLevel level, std::string_view text) {
          if (engine.Tracing()) engine.TraceEvent("log", {{"level", LevelName(level)}, {"text", std::string(text)}});
      }) {}

RunLog::RunLog(const RunOptions& options, const Engine& engine) {
    Log::SetVerbose(options.verbose);
    const std::filesystem::path file = engine.DataDir() / kFileName;
    if (const std::string failed = Log::OpenFile(file); !failed.empty())
        Log::Warning("Log file " + file.string() + " couldn't be opened (" + failed + "); logging to the console only");
}

RunLog::~RunLog() {
    Log::OpenFile({});
    Log::SetVerbose(false);
}

RunServices::RunServices(const RunOptions& options) { app_.OverrideReachability(options.reachability); }

void RunServices::Attach(Engine& engine, AudioDevice& audio) {
    engine.SetAppServices(&app_);
    engine.SetAdClient(&ads_);
    engine.SetAudioDevice(&audio);
    games_.emplace(engine.settings(), engine.DataDir());
    engine.SetGamesService(&*games_);
}
