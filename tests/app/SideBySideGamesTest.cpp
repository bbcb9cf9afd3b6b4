// Several whole games in one process, each in its own engine: taking turns frame by frame on
// one thread, or running at once on threads of their own. Each must write exactly the trace
// its seed gives when it runs alone: nothing of one game may leak into another (handles, the
// services' instances, the level, the tutorial flag, the log lines).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/FrameLoop.h"
#include "app/HeadlessApp.h"
#include "app/RunSetup.h"
#include "devices/headless/RecordingAudio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFrames = 3000;  // 50 s: the menu, a game start and plenty of moves
constexpr double kStep = 1.0 / 60.0;

class NoDevices : public FrameDevices {
public:
    Poll PollInput(Engine&) override { return Poll::Advance; }
    void Present(Engine&, double, bool) override {}
};

// One game as `shunt --headless --autoplay --seed N --reachability 2 --frames F --trace FILE`
// plays it, stepped from outside one frame at a time.
class Game {
public:
    Game(std::uint32_t seed, const fs::path& dir) : trace_(dir / "trace.jsonl") {
        fs::create_directories(dir);
        options_.headless = true;
        options_.autoplay = true;
        options_.seed = seed;
        options_.reachability = 2;
        options_.dataDir = (dir / "data").string();
        options_.traceFile = trace_.string();
        std::ostringstream err;
        EXPECT_TRUE(OpenRunFiles(options_, files_, err)) << err.str();
        services_.emplace(options_);
        engine_.emplace(MakeEngineOptions(options_));
        services_->Attach(*engine_, audio_);
        engine_->SetTrace(&files_.trace);
        AppHooks hooks;
        hooks.setupScenes = [](Engine& engine, const RunOptions&) {
            RegisterGameScenes(engine);
            return std::string(MainMenuScene::kPath);
        };
        {
            LogToTrace log(*engine_);
            EXPECT_TRUE(OpenFirstScene(*engine_, options_, hooks, err)) << err.str();
        }
        player_.emplace(seed);
        loop_.emplace(*engine_, devices_, nullptr, &*player_);
    }

    // The log lines of this frame go to this game's trace, whoever ran before on this thread.
    void Step() {
        LogToTrace log(*engine_);
        loop_->RunFrame(kStep);
    }

    // Closes the trace (the teardown is not part of a run, as in the program) and reads it.
    std::string Finish() {
        files_.trace.Close();
        return ReadWholeFile(trace_);
    }

private:
    fs::path trace_;
    RunOptions options_;
    RunFiles files_;
    // The devices and services outlive the engine, as in the program.
    RecordingAudio audio_;
    std::optional<RunServices> services_;
    std::optional<Engine> engine_;
    NoDevices devices_;
    std::optional<AutoPlayer> player_;
    std::optional<FrameLoop> loop_;
};

std::string PlayAlone(std::uint32_t seed, const fs::path& dir) {
    Game game(seed, dir);
    for (std::int64_t f = 0; f < kFrames; ++f) game.Step();
    return game.Finish();
}

// Where two traces part, as the line number and both lines; empty when they are the same.
std::string FirstDifference(const std::string& want, const std::string& got) {
    if (want == got) return {};
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return "same lines, different bytes";
        if (!moreA || !moreB || la != lb)
            return "line " + std::to_string(line) + "\n  alone: " + (moreA ? la : "(end)") +
                   "\n  beside others: " + (moreB ? lb : "(end)");
    }
}

class SideBySideGamesTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    // The traces the seeds give alone; they must show a real game with log lines, and differ.
    std::vector<std::string> Alone(const std::vector<std::uint32_t>& seeds) {
        std::vector<std::string> traces;
        for (std::uint32_t seed : seeds) {
            traces.push_back(PlayAlone(seed, dir.path / ("alone-" + std::to_string(seed))));
            const std::string& t = traces.back();
            EXPECT_NE(t.find("\"ev\":\"move\""), std::string::npos) << "seed " << seed << " made no move";
            EXPECT_NE(t.find("\"ev\":\"log\""), std::string::npos) << "seed " << seed << " logged nothing";
        }
        for (std::size_t i = 1; i < traces.size(); ++i) EXPECT_NE(traces[i], traces[0]) << "seeds give one game";
        return traces;
    }

    TempDir dir{"side-by-side"};
};

TEST_F(SideBySideGamesTest, TwoGamesTakingTurnsOnOneThreadEachPlayTheirOwnGame) {
    const std::vector<std::uint32_t> seeds = {1, 2};
    const std::vector<std::string> alone = Alone(seeds);

    // Out of step, so that one plays while the other is still on the menu's demonstration.
    constexpr std::int64_t kLag = 400;
    Game first(seeds[0], dir.path / "turns-1");
    for (std::int64_t f = 0; f < kLag; ++f) first.Step();
    Game second(seeds[1], dir.path / "turns-2");
    for (std::int64_t f = kLag; f < kFrames; ++f) {
        first.Step();
        second.Step();
    }
    for (std::int64_t f = 0; f < kLag; ++f) second.Step();
    EXPECT_EQ(FirstDifference(alone[0], first.Finish()), "");
    EXPECT_EQ(FirstDifference(alone[1], second.Finish()), "");
}

TEST_F(SideBySideGamesTest, FourGamesOnFourThreadsAtOnceEachPlayTheirOwnGame) {
    const std::vector<std::uint32_t> seeds = {3, 4, 5, 6};
    const std::vector<std::string> alone = Alone(seeds);

    std::vector<std::string> beside(seeds.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seeds.size(); ++i)
        threads.emplace_back([&, i] {
            beside[i] = PlayAlone(seeds[i], dir.path / ("thread-" + std::to_string(seeds[i])));
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ(FirstDifference(alone[i], beside[i]), "") << "seed " << seeds[i];
}

// The stepping above is the program's own run: the same seed through the real binary writes
// the same trace.
TEST_F(SideBySideGamesTest, SteppedGameIsTheProgramsRun) {
    const std::string stepped = PlayAlone(7, dir.path / "stepped");
    const fs::path trace = dir.path / "binary.jsonl";
    const ShuntRun r = RunShunt("--headless --autoplay --seed 7 --reachability 2 --frames " + std::to_string(kFrames) +
                                " --data-dir " + (dir.path / "binary-data").string() + " --trace " + trace.string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(FirstDifference(ReadWholeFile(trace), stepped), "");
}

}  // namespace
