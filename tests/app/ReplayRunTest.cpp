// Whole runs recorded and played back: the replay gives the same trace as the run it came
// from, and a replay that lacks any one kind of outside value does not.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <variant>
#include <vector>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "app/CommandLine.h"
#include "app/HeadlessApp.h"
#include "platform/Replay.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {
// A windowed loop's clock: uneven steps around 1/60 s in whole ticks, now and then a stall
// that is not a whole tick.
double JitteredStep(std::int64_t frame, double) {
    // Frames 50, 147, 244 and so on stall. The value is left unquantized on purpose, so the
    // recording also has to carry a step that is not a whole tick.
    if (frame % 97 == 50) return 1.0 / 23.0;
    // The remainder runs from 0 to 10, so the offset is -5 to 5 times 0.0007 s: frame 0 gets
    // -0.0035 s, frame 1 gets +0.0035 s. The step stays positive, and it depends on the frame
    // number alone, so a run can be repeated.
    const double jitter = static_cast<double>((frame * 7919) % 11 - 5) * 0.0007;
    return QuantizeToReplayTicks(1.0 / 60.0 + jitter);
}

AppHooks GameHooks(bool jittered) {
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        RegisterGameScenes(engine);
        return o.scene.empty() ? std::string(MainMenuScene::kPath) : o.scene;
    };
    // Left unset for a replay, so that this made-up clock does not stand in for the recorded
    // steps.
    if (jittered) hooks.frameTime = JitteredStep;
    return hooks;
}

struct Outcome {
    int code = -1;
    std::string err;
};

// Runs one game in this process and keeps its exit code and error text. What it prints to the
// normal output is dropped.
Outcome RunGame(const RunOptions& options, bool jittered) {
    std::ostringstream out, err;
    const int code = RunHeadless(options, GameHooks(jittered), out, err);
    return {code, err.str()};
}

// Binary mode keeps the bytes exact for comparing and cutting. A file that cannot be opened gives
// an empty string, not an error, so callers check that they got something.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The recorded run: the built-in player on a local network (house ads load, a rewarded video
// is watched), a script that clicks, drags and presses keys, and a jittered clock.
struct RecordedRun {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    TempDir dir{"replay"};
    fs::path replay = dir.path / "run.rpl";
    fs::path trace = dir.path / "run.jsonl";
    ReplayData data;

    // Uses EXPECT throughout because the ASSERT macros return, which a constructor does not allow.
    // After a failure the object still exists, with data left empty.
    RecordedRun() {
        const fs::path script = dir.path / "play.txt";
        // The temporary stream closes at the end of the statement, so the script is on disk before
        // the run reads it. The second drag takes the first one's path backwards.
        std::ofstream(script) << "0.3 click start\n2.0 key w\n3.0 tap 360 640\n4.0 key d\n9.0 drag 300 700 420 580\n12.1 drag 420 580 300 700\n";
        RunOptions o;
        o.headless = true;
        o.seed = 11;
        o.seconds = 150;
        o.autoplay = true;
        o.reachability = 2;
        o.inputFile = script.string();
        o.dataDir = (dir.path / "data").string();
        o.traceFile = trace.string();
        o.recordFile = replay.string();
        const Outcome r = RunGame(o, true);
        EXPECT_EQ(r.code, 0) << r.err;
        std::string why;
        auto parsed = ParseReplay(ReadBytes(replay), &why);
        EXPECT_TRUE(parsed) << why;
        if (parsed) data = std::move(*parsed);
    }

    // Passes no seed, player, script, reachability or data folder, and no jittered clock. Whatever
    // makes the second run equal the first has to come out of the replay file.
    Outcome Replay(const fs::path& file, const fs::path& traceOut) const {
        RunOptions o;
        o.headless = true;
        o.replayFile = file.string();
        o.traceFile = traceOut.string();
        return RunGame(o, false);
    }
};

void WriteReplay(const fs::path& file, const ReplayData& data) {
    ReplayWriter w;
    std::string why;
    // A failed ASSERT here leaves only this helper. The calling test goes on and meets the missing
    // or stale file in its own checks.
    ASSERT_TRUE(w.Open(file.string(), data.header, &why)) << why;
    for (const ReplayFrame& f : data.frames) w.Add(f);
    w.Finish();
}
}  // namespace

TEST(ReplayRunTest, AJitteredRunWithInputAndAdsReplaysToTheSameTrace) {
    RecordedRun run;
    ASSERT_TRUE(run.data.complete);
    const std::string original = ReadBytes(run.trace);
    // Guards the comparison below: without a watched video and a swipe in the trace, equal traces
    // would say nothing about ads or pointer input.
    ASSERT_NE(original.find("video_rewarded"), std::string::npos) << "the run should watch a rewarded video";
    ASSERT_NE(original.find("\"ev\":\"swipe\""), std::string::npos);

    const fs::path again = run.dir.path / "again.jsonl";
    const Outcome r = run.Replay(run.replay, again);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(again), original);
}

// Takes one kind of value at a time out of a good recording and plays the rest. If the game still
// went the same way, that kind would not be shown to matter, and the test fails.
TEST(ReplayRunTest, LeavingOutAnyKindOfOutsideValueChangesTheGame) {
    RecordedRun run;
    const std::string original = ReadBytes(run.trace);
    using K = ReplayEvent::Kind;
    struct Case {
        const char* what;
        std::function<bool(ReplayFrame&)> drop;  // true when it dropped something
    };
    // The inner lambda holds its own copy of kind, since it outlives this call inside the case
    // table. It compares sizes to tell whether the frame had such an event.
    auto dropKind = [](K kind) {
        return [kind](ReplayFrame& f) {
            const auto before = f.events.size();
            std::erase_if(f.events, [kind](const ReplayEvent& e) { return e.kind == kind; });
            return f.events.size() != before;
        };
    };
    // The first four cases remove events from the frame's list. The others empty part of its input
    // or flatten its step. Exchanging with an empty container hands back the old one, whose size
    // tells whether anything was there.
    const std::vector<Case> cases = {
        {"clicks between frames", dropKind(K::Click)},
        {"reachability answers", dropKind(K::Reachability)},
        {"ad answers", dropKind(K::AdsDelivered)},
        {"games-service answers", dropKind(K::GamesAnswer)},
        {"keys", [](ReplayFrame& f) { return std::exchange(f.input.keys, {}).size() > 0; }},
        {"pointer samples", [](ReplayFrame& f) { return std::exchange(f.input.samples, {}).size() > 0; }},
        {"frame times", [](ReplayFrame& f) {
             // Stalls stay as recorded, so only the small jitter is flattened to an even 1/60 s.
             if (f.step == 1.0 / 23.0) return false;
             f.step = QuantizeToReplayTicks(1.0 / 60.0);
             return true;
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that just one kind is missing at a time.
        ReplayData cut = run.data;
        bool dropped = false;
        // The drop call stands first because || stops at the first true value. The other way
        // round, only the first frame with a hit would be cut.
        for (ReplayFrame& f : cut.frames) dropped = c.drop(f) || dropped;
        ASSERT_TRUE(dropped) << "the recorded run has no " << c.what;
        const fs::path file = run.dir.path / "cut.rpl";
        const fs::path trace = run.dir.path / "cut.jsonl";
        WriteReplay(file, cut);
        const Outcome r = run.Replay(file, trace);
        // Either outcome counts: the replay is refused or fails, or it runs and its trace differs.
        EXPECT_TRUE(r.code != 0 || ReadBytes(trace) != original) << "without " << c.what << " the game went the same way";
    }
}

TEST(ReplayRunTest, TruncatedOtherVersionAndGarbageEachGiveOneLineNamingTheFile) {
    RecordedRun run;
    const std::string bytes = ReadBytes(run.replay);

    // Cut short: plays the whole chunks it has, says so once, and its trace is the start of
    // the original one.
    const fs::path cut = run.dir.path / "cut.rpl";
    // Cuts by bytes without regard to where a chunk ends: 1001 bytes would leave 600.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 5);
    const fs::path cutTrace = run.dir.path / "cut.jsonl";
    const Outcome r = run.Replay(cut, cutTrace);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(cut.string() + ": cut short after frame "), std::string::npos) << r.err;
    const std::string partial = ReadBytes(cutTrace);
    const std::string original = ReadBytes(run.trace);
    // An empty trace would pass as the start of anything, so the partial one must have some length
    // first.
    ASSERT_GT(partial.size(), 1000u);
    EXPECT_EQ(original.compare(0, partial.size(), partial), 0) << "the cut replay's trace is not the original's start";

    // Only the version in the header changes. The frames stay good, so the refusal can come from
    // nothing else.
    ReplayData other = run.data;
    other.header.gameVersion = "0.0.1";
    const fs::path old = run.dir.path / "old.rpl";
    WriteReplay(old, other);
    const fs::path garbage = run.dir.path / "garbage.rpl";
    std::ofstream(garbage) << "0.5 key w\n";
    const fs::path missing = run.dir.path / "missing.rpl";
    // Each text is a fragment. The first stops before the running version, so it need not change
    // with a release.
    const std::map<fs::path, std::string> refusals = {
        {old, "recorded by shunt 0.0.1, this is shunt "},
        {garbage, "not a Shunt replay"},
        {missing, "cannot be read"},
    };
    for (const auto& [file, says] : refusals) {
        const Outcome bad = run.Replay(file, run.dir.path / "bad.jsonl");
        // A refused file ends with code 2, unlike the cut one above, which plays what it has and
        // ends with 0.
        EXPECT_EQ(bad.code, 2) << file;
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        EXPECT_NE(bad.err.find("shunt: " + file.string() + ": " + says), std::string::npos) << bad.err;
    }
}

TEST(ReplayRunTest, AKilledRecorderLeavesAReadableReplayOfAllButTheLastSecond) {
    TempDir dir("kill");
    const fs::path replay = dir.path / "killed.rpl";
    // A menu run with no end is slowed by nothing but the machine: kill it after 2.5 s.
    const pid_t pid = ::fork();
    // Without this check a failed fork would pass -1 to kill, which signals every process the test
    // may signal.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only the child runs this block. The strings must live until execl has taken their
        // pointers, and _exit keeps a child whose execl failed from running on into the test.
        const std::string data = (dir.path / "data").string();
        const std::string file = replay.string();
        ::freopen("/dev/null", "w", stderr);
        ::execl(SHUNT_BINARY, SHUNT_BINARY, "--headless", "--autoplay", "--frames", "100000000", "--data-dir",
                data.c_str(), "--record", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Shows that the kill ended the run. Had execl failed, the child would have left with 127 and
    // this would be false.
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string why;
    const auto data = ParseReplay(ReadBytes(replay), &why);
    ASSERT_TRUE(data) << why;
    EXPECT_FALSE(data->complete);
    // At least the first whole second of play is there.
    EXPECT_GT(data->frames.size(), 60u);
}

TEST(ReplayRunTest, AResumedGameIsTheSameGameUpToTheCutAndOneReplayFromItsFirstFrame) {
    // The recorded run cut at several moments, as a kill would leave it (a torn last chunk
    // included): resuming re-simulates it to the same board, score, level, pickups and random
    // draws (the trace lines of every frame up to the cut), then goes on live into the same
    // file, which then replays to the resumed run's trace.
    RecordedRun run;
    const std::string bytes = ReadBytes(run.replay);
    const std::vector<nlohmann::json> original = ReadTraceLines(run.trace);
    for (const double at : {0.15, 0.5, 0.77, 0.93}) {
        const fs::path file = run.dir.path / "cut.rpl";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, static_cast<std::size_t>(bytes.size() * at));
        const auto cut = ParseReplay(ReadBytes(file), nullptr);
        // The cut must parse, count as unfinished and hold at least one frame, or there would be
        // nothing to resume.
        ASSERT_TRUE(cut && !cut->complete && !cut->frames.empty()) << at;
        // The number of frames that survived the cut. It is the border between the re-simulated
        // part and live play in the checks below.
        const auto frames = static_cast<std::int64_t>(cut->frames.size());

        RunOptions o;
        o.headless = true;
        o.resume = true;
        o.autoplay = true;
        o.reachability = 2;
        // Longer than the recorded 150 s, so there is live play left after even the latest cut.
        // The player, reachability and clock are given again for that part.
        o.seconds = 170;
        // Each cut gets its own data folder, so no resumed run starts with what an earlier one
        // saved.
        o.dataDir = (run.dir.path / ("resumed-" + std::to_string(at))).string();
        // The cut file is both what is resumed and what is recorded to.
        o.recordFile = file.string();
        const fs::path trace = run.dir.path / "resumed.jsonl";
        o.traceFile = trace.string();
        const Outcome r = RunGame(o, true);
        ASSERT_EQ(r.code, 0) << r.err;

        std::vector<nlohmann::json> resumed = ReadTraceLines(trace);
        std::vector<nlohmann::json> before, originalBefore;
        for (const auto& line : resumed) {
            // The original trace has no such line, so it is checked against the cut's frame count
            // and kept out of the comparison.
            if (line["ev"] == "resume") {
                EXPECT_EQ(line["frames"], frames) << at;
                continue;
            }
            if (line["f"].get<std::int64_t>() <= frames) before.push_back(line);
        }
        for (const auto& line : original)
            if (line["f"].get<std::int64_t>() <= frames) originalBefore.push_back(line);
        // Equal sizes first, since the loop below uses one index for both lists.
        ASSERT_EQ(before.size(), originalBefore.size()) << at;
        for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i], originalBefore[i]) << at << ": " << Where(before[i]);

        // Both traces are parsed and dumped again, so they are compared in the same form. This
        // covers the live part too, not just the frames up to the cut.
        std::string resumedText;
        for (const auto& line : resumed)
            if (line["ev"] != "resume") resumedText += line.dump() + "\n";
        const fs::path again = run.dir.path / "again.jsonl";
        const Outcome replayed = run.Replay(file, again);
        EXPECT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "") << at;
        std::string againText;
        for (const auto& line : ReadTraceLines(again)) againText += line.dump() + "\n";
        EXPECT_EQ(againText, resumedText) << "the resumed game is not one replay, cut at " << at;
    }
}

TEST(ReplayRunTest, NothingToResumeIsOneLineAndAFreshGame) {
    TempDir dir("noresume");
    const fs::path file = dir.path / "none.rpl";
    RunOptions o;
    o.headless = true;
    o.resume = true;
    // A frame limit lets the run end normally, which the second half needs: it finds the recording
    // this one leaves.
    o.frames = 30;
    o.dataDir = (dir.path / "data").string();
    o.recordFile = file.string();
    Outcome r = RunGame(o, false);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "shunt: nothing to resume: " + file.string() + " does not exist\n");
    // That run recorded a game which ended: no resume either.
    r = RunGame(o, false);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "shunt: nothing to resume: the game in " + file.string() + " ended\n");
}

TEST(ReplayRunTest, FlagsThatWouldFightAReplayAreRefusedInOneLine) {
    // Each case pairs a command line with a piece of the message it must give. The flags are valid
    // alone and refused for the combination.
    const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
        {{"shunt", "--replay", "a.rpl", "--autoplay"}, "drop --input"},
        {{"shunt", "--headless", "--replay", "a.rpl", "--autoplay"}, "drop --input"},
        {{"shunt", "--headless", "--replay", "a.rpl", "--seed", "4"}, "drop --input"},
        {{"shunt", "--headless", "--replay", "a.rpl", "--record", "b.rpl"}, "--record"},
        {{"shunt", "--headless", "--resume"}, "--record FILE"},
        {{"shunt", "--resume", "--seed", "3"}, "drop --replay, --seed and --scene"},
    };
    for (const auto& [args, says] : cases) {
        const auto parsed = ParseCommandLine(static_cast<int>(args.size()), args.data());
        const auto* exit = std::get_if<CommandLineExit>(&parsed);
        // get_if gives null when the flags were accepted, so this has to stop the test before exit
        // is used.
        ASSERT_NE(exit, nullptr) << args.back();
        EXPECT_EQ(exit->code, 2);
        EXPECT_NE(exit->output.find(says), std::string::npos) << exit->output;
        EXPECT_EQ(std::count(exit->output.begin(), exit->output.end(), '\n'), 1) << exit->output;
    }
    const char* fine[] = {"shunt", "--headless", "--replay", "a.rpl", "--trace", "t.jsonl", "--stats"};
    // The count must match the array, which has no closing null: seven entries here, three in the
    // one below.
    EXPECT_TRUE(std::holds_alternative<RunOptions>(ParseCommandLine(7, fine)));
    // A replay needs no --headless, so the refusal of the first case above comes from --autoplay.
    const char* inAWindow[] = {"shunt", "--replay", "a.rpl"};
    EXPECT_TRUE(std::holds_alternative<RunOptions>(ParseCommandLine(3, inAWindow)));
}
