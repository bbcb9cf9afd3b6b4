/*
 * Prepares what surrounds the engine in a run: the files named in the options, the first scene,
 * replays, the log and the services. The functions that can stop a run write one line to `err` and
 * return false or nullopt, so a caller only has to leave. Resuming has a fixed order:
 * LoadResumable, then RestoreDataFiles before the engine reads its folder, then the services with
 * their player, the first scene and at last CatchUp. A plain playback uses LoadReplay and
 * MakeReplayDataDir instead and leaves the player's folder alone.
 */
#include "app/RunSetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "app/FrameLoop.h"
#include "screens/PausePanel.h"
#include "app/HeadlessApp.h"
#include "pieces/ScoreCounter.h"
#include "platform/DurableFile.h"
#include "platform/InputScript.h"
#include "platform/JsonLimits.h"
#include "platform/Log.h"
#include "platform/Quote.h"
#include "platform/SettingsStore.h"

namespace {
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enum.
    return "info";
}
}  // namespace

bool OpenRunFiles(const RunOptions& options, RunFiles& files, std::ostream& err) {
    // The script is read first, so a bad one stops the run before a trace file is created.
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
    // A replay's temporary folder arrives here through dataDir; an empty one means the default
    // folder.
    engineOptions.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    return engineOptions;
}

bool OpenFirstScene(Engine& engine, const RunOptions& options, const AppHooks& hooks, std::ostream& err) {
    // The name checked is the one the hook returns, not options.scene, so the hook can choose a
    // scene when none was asked for.
    const std::string scene = hooks.setupScenes(engine, options);
    if (!engine.HasScene(scene)) {
        err << "shunt: no scene named '" << scene << "'\n";
        return false;
    }
    engine.LoadSceneNow(scene);
    return true;
}

namespace {
// A missing file and an empty one both give an empty string, which is not valid JSON, so
// RestoreDataFiles then has nothing to carry over.
std::string ReadIfThere(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

bool OpenRecording(ReplayRecorder& recorder, ReplayHeader header, const Engine& engine, const std::string& file,
                   std::ostream& err) {
    // Filled in on this function's own copy of the header. The first scene must be open by now,
    // since the engine is asked for its name.
    header.firstScene = engine.ActiveScene();
    std::string why;
    if (!recorder.Open(file, header, &why)) {
        err << "shunt: " << why << "\n";
        return false;
    }
    return true;
}

std::optional<ReplayData> LoadReplay(const std::string& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "shunt: " << path << ": cannot be read\n";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string why;
    std::optional<ReplayData> data = ParseReplay(ss.str(), &why);
    if (!data) {
        err << "shunt: " << path << ": " << why << "\n";
        return std::nullopt;
    }
    // The version must match exactly: a replay is simulated again, and changed game code could
    // take another course from the same input.
    if (data->header.gameVersion != SHUNT_VERSION) {
        err << "shunt: " << path << ": recorded by shunt " << data->header.gameVersion << ", this is shunt "
            << SHUNT_VERSION << "\n";
        return std::nullopt;
    }
    return data;
}

std::optional<ReplayData> LoadResumable(const std::string& path, std::ostream& err) {
    if (!std::filesystem::exists(path)) {
        err << "shunt: nothing to resume: " << path << " does not exist\n";
        return std::nullopt;
    }
    // Catches LoadReplay's message so it can be reworded: "shunt: a: cannot be read" becomes
    // "shunt: nothing to resume: a: cannot be read". The 7 is the length of "shunt: ", and the
    // line brings its own newline.
    std::ostringstream why;
    std::optional<ReplayData> data = LoadReplay(path, why);
    if (!data) {
        std::string line = why.str();
        if (line.rfind("shunt: ", 0) == 0) line = line.substr(7);
        err << "shunt: nothing to resume: " << line;
        return std::nullopt;
    }
    // A replay marked complete has no game left to go on with, and one without frames has no state
    // to catch up to.
    if (data->complete || data->frames.empty()) {
        err << "shunt: nothing to resume: the game in " << path << " " << (data->complete ? "ended" : "never began")
            << "\n";
        return std::nullopt;
    }
    return data;
}

void RestoreDataFiles(const ReplayHeader& header, const std::filesystem::path& dataDir) {
    std::error_code ec;
    // An error here is not checked, because a folder that can't be made shows up as a warning when
    // the files are written.
    std::filesystem::create_directories(dataDir, ec);
    std::string settings = header.settingsFile;
    if (const auto now = JsonLimits::Parse(ReadIfThere(dataDir / "settings.json")); now && now->is_object())
        if (auto then = JsonLimits::Parse(settings.empty() ? std::string("{}") : settings); then && then->is_object()) {
            // The folder's current values for these three keys win over the recorded ones. If the
            // recorded settings were empty, the result starts from {} and holds just the keys
            // found.
            bool kept = false;
            for (const char* key :
                 {OnlineGamesService::kTokenKey, OnlineGamesService::kPlayerIdKey, OnlineGamesService::kPendingKey})
                if (now->contains(key)) {
                    (*then)[key] = (*now)[key];
                    kept = true;
                }
            // Written anew only if a key was carried over; otherwise the recorded bytes stay
            // exactly as they were. The replace handler swaps invalid UTF-8 for a substitute
            // character where the default would throw.
            if (kept) settings = then->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        }
    // Empty bytes mean the recorded run found no such file, so one lying there now is removed. A
    // failed write is only a warning, and the other file is still put back.
    auto put = [&](const char* name, const std::string& bytes) {
        const std::filesystem::path file = dataDir / name;
        if (bytes.empty()) {
            std::filesystem::remove(file, ec);
        } else if (std::string why = DurableFile::Replace(file, bytes); !why.empty()) {
            Log::Warning("Resume: " + why);
        }
    };
    put("settings.json", settings);
    put("leaderboard.json", header.leaderboardFile);
}

bool CatchUp(Engine& engine, FrameDevices& devices, RunServices& services, ReplayPlayer& player,
             ReplayRecorder& recorder, const std::string& path, const ReplayData& data, std::ostream& err) {
    FrameLoop loop(engine, devices, nullptr, nullptr);
    loop.SetPlayer(&player);
    while (!player.Done()) loop.RunFrame(player.NextStep());
    // Checked before the recorder touches the file, so a game that diverged leaves its replay as
    // it was.
    if (player.DivergedAt()) {
        err << "shunt: " << path << ": the game went another way at frame " << *player.DivergedAt() << ": "
            << player.DivergedWhy() << "; not resumed\n";
        return false;
    }
    // Ends the replaying for the services, the online leaderboard included. The engine's tap moves
    // to the recorder before any live frame runs, so none goes unrecorded.
    services.SetPlayer(nullptr);
    engine.SetOutsideTap(&recorder);
    std::string why;
    if (!recorder.Append(path, data, &why)) {
        err << "shunt: " << why << "\n";
        return false;
    }
    // Null in a scene without a score; the trace then says 0.
    const ScoreCounter* score = engine.FindObjectOfType<ScoreCounter>();
    if (engine.Tracing())
        engine.TraceEvent("resume", {{"frames", engine.time().frameCount()}, {"score", score ? score->Value() : 0}});
    return true;
}

std::string MakeReplayDataDir(const ReplayHeader& header) {
    std::string dir = (std::filesystem::temp_directory_path() / "shunt-replay-XXXXXX").string();
    // mkdtemp overwrites the six X's in the string's own buffer. The length stays the same, so
    // `dir` then holds the real path.
    if (!::mkdtemp(dir.data())) return {};
    auto put = [&](const char* name, const std::string& bytes) {
        // The folder is new, so a file the recorded run didn't have is simply not made.
        if (bytes.empty()) return;
        std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes;
    };
    put("settings.json", header.settingsFile);
    put("leaderboard.json", header.leaderboardFile);
    return dir;
}

// The listener keeps a reference to the engine, which must outlive this object. Without a trace no
// event is built.
LogToTrace::LogToTrace(Engine& engine)
    : listener_([&engine](LogLevel level, std::string_view text) {
          if (engine.Tracing()) engine.TraceEvent("log", {{"level", LevelName(level)}, {"text", text}});
      }) {}

RunLog::RunLog(const RunOptions& options, const Engine& engine) {
    Log::SetVerbose(options.verbose);
    const std::filesystem::path file = engine.DataDir() / kFileName;
    // Failing to open the log doesn't stop the run.
    if (const std::string failed = Log::OpenFile(file); !failed.empty())
        Log::Warning("Log file " + file.string() + " couldn't be opened (" + failed + "); logging to the console only");
}

// The log's file and verbosity belong to the whole program, so they are reset here: RunWindowed
// may call itself for another run in the same process.
RunLog::~RunLog() {
    Log::OpenFile({});
    Log::SetVerbose(false);
}

RunServices::RunServices(const RunOptions& options) : leaderboardUrl_(options.leaderboardUrl) {
    app_.OverrideReachability(options.reachability);
}

// Works on either side of Attach. Before it, the stored pointer decides how the online leaderboard
// is made; after it, the existing one is told directly, which is how CatchUp goes live with null.
void RunServices::SetPlayer(ReplayPlayer* player) {
    tapped_.SetPlayer(player);
    player_ = player;
    if (online_) online_->SetReplaying(player != nullptr);
}

void RunServices::Attach(Engine& engine, AudioDevice& audio) {
    // The engine gets the tapped services, not app_ itself, so that network answers pass through
    // the recorder or the player.
    engine.SetAppServices(&tapped_);
    engine.SetAdClient(&ads_);
    engine.SetAudioDevice(&audio);
    // A replay's folder holds the address it posted to: played back, it picks the same service.
    const std::string url = leaderboardUrl_.empty()
                                ? engine.settings().GetString(OnlineGamesService::kUrlKey, "")
                                : leaderboardUrl_;
    if (!url.empty()) {
        std::string why;
        if (std::optional<LeaderboardUrl> parsed = LeaderboardUrl::Parse(url, &why)) {
            OnlineTiming timing;
            timing.trustedCertificates = engine.settings().GetString(OnlineGamesService::kTrustedCertificatesKey, "");
            std::error_code ec;
            // The error code overload reports a path that can't be examined as not a file instead
            // of throwing.
            if (!timing.trustedCertificates.empty() && !std::filesystem::is_regular_file(timing.trustedCertificates, ec)) {
                Log::Warning(std::string("Setting ") + OnlineGamesService::kTrustedCertificatesKey + " " +
                             Quote::Quoted(timing.trustedCertificates) + " is not a file; the system's certificates are used");
                timing.trustedCertificates.clear();
            }
            online_.emplace(engine.settings(), engine.DataDir(), *parsed, player_ != nullptr, timing);
            // Looks at recorder_ when called, not now, so a recorder set or cleared later counts.
            // It holds `this`, so the object must stay where it is while the leaderboard is in
            // use.
            online_->SetReplaySource([this]() -> std::optional<std::string> {
                if (!recorder_) return std::nullopt;
                return recorder_->Snapshot();
            });
            engine.SetGamesService(&*online_);
            // Leaves games_ empty: just one of the two leaderboards is made per Attach.
            return;
        }
        Log::Warning(std::string("Setting ") + OnlineGamesService::kUrlKey + " " + Quote::Quoted(url) + ": " + why +
                     "; scores go to the local leaderboard");
    }
    // Reached with no address configured and also with one that doesn't parse.
    games_.emplace(engine.settings(), engine.DataDir());
    engine.SetGamesService(&*games_);
}

// With 12 s played and 5 s spent paused this gives 17, so a run limited to 15 s has ended.
double RunClock(Engine& engine) { return engine.time().timePrecise() + PausePanel::PausedSeconds(engine); }
