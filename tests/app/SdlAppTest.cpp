// Runs the real binary with a window, the way CI and a machine without a screen run it.
#include <gtest/gtest.h>

#include "support/RunShunt.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The desktop runs take one llvmpipe thread each, so parallel tests stay fair.
ShuntRun RunDesktop(const std::string& env, const std::string& args) {
    return RunShunt(args, env + " LP_NUM_THREADS=1");
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SdlAppTest : public ::testing::Test {
protected:
    SdlAppTest() {
        dir = fs::temp_directory_path() / ("shunt-sdl-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~SdlAppTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string DataDir() const { return " --data-dir " + (dir / "data").string(); }
    fs::path dir;
};
}  // namespace

TEST_F(SdlAppTest, WithoutADisplayItSaysSoOnceAndStillTakesScreenshots) {
    const fs::path shot = dir / "menu.png";
    const ShuntRun r = RunDesktop("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy",
                            "--frames 20 --screenshot 0.1:" + shot.string() + DataDir());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Count(r.out, "shunt: no display found, rendering offscreen"), 1) << r.out;
    ASSERT_TRUE(fs::exists(shot)) << r.out;
    std::ifstream in(shot, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(fs::file_size(shot), 2000u) << "a frame with something in it";
}

TEST_F(SdlAppTest, WithoutAnAudioDeviceItWarnsOnceAndPlaysOn) {
    const ShuntRun r = RunDesktop("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver", "--frames 20" + DataDir());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Count(r.out, "no audio device"), 1) << r.out;
    EXPECT_EQ(Count(r.out, "no display"), 0) << "offscreen was asked for, not fallen back to";
}

TEST_F(SdlAppTest, BadWindowOptionsAreOneLineErrors) {
    for (const char* args : {"--window 12", "--window 800xabc", "--screenshot nocolon.png", "--screenshot -1:x.png",
                             "--screenshot 2:"}) {
        SCOPED_TRACE(args);
        const ShuntRun r = RunDesktop("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", std::string(args) + DataDir());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(Count(r.out, "\n"), 1) << r.out;
        EXPECT_EQ(r.out.rfind("shunt: ", 0), 0u) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "data" / "settings.json")) << "a bad command line touches nothing stored";
}

TEST_F(SdlAppTest, UnreachableScreenshotIsReported) {
    const fs::path shot = dir / "late.png";
    const ShuntRun r = RunDesktop("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                            "--frames 5 --screenshot 50:" + shot.string() + DataDir());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_EQ(Count(r.out, "not taken"), 1) << r.out;
}

// Offscreen with nothing to end the run would spin unseen for ever: one line, then stop.
TEST_F(SdlAppTest, WithoutADisplayAndNoRunLengthItStopsAfterOneLine) {
    // A time-out, so a run that never ends fails the test instead of hanging it.
    const std::string kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
                                   "LP_NUM_THREADS=1 timeout 60";
    const ShuntRun r = RunShunt(DataDir(), kNoDisplay);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.out, "shunt: no display found; give --seconds, --frames or --screenshot to run offscreen\n");
    for (const char* bounded : {"--frames 3", "--seconds 0.1"}) {
        const ShuntRun ok = RunShunt(std::string(bounded) + DataDir(), kNoDisplay);
        EXPECT_EQ(ok.exitCode, 0) << bounded << ": " << ok.out;
        EXPECT_EQ(Count(ok.out, "no display found, rendering offscreen"), 1) << ok.out;
    }
}

// A game recorded headless, played back in a window: the same game, frame for frame, and a
// picture of it with the playback's position line over the top.
TEST_F(SdlAppTest, AReplayPlaysBackInAWindowAsTheSameGame) {
    const fs::path replay = dir / "game.rpl", recorded = dir / "recorded.jsonl", shown = dir / "shown.jsonl";
    const fs::path shot = dir / "replay.png";
    ShuntRun r = RunShunt("--headless --autoplay --seed 4 --seconds 12 --reachability 2 --record " + replay.string() +
                          " --trace " + recorded.string() + DataDir());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = RunDesktop("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                   "--replay " + replay.string() + " --trace " + shown.string() + " --screenshot 10:" + shot.string() +
                       DataDir());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("went another way"), std::string::npos) << r.out;
    // The window's own log lines (its audio device) are its own; the game's events must match.
    auto events = [](const fs::path& file) {
        std::vector<nlohmann::json> out;
        for (nlohmann::json& line : ReadTraceLines(file))
            if (line.value("ev", "") != "log") out.push_back(std::move(line));
        return out;
    };
    const auto a = events(recorded), b = events(shown);
    ASSERT_GT(a.size(), 50u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
    EXPECT_TRUE(fs::exists(shot)) << r.out;
}

// scripts/frame-ratios divides by these fields of the windowed --stats line: each must be
// there, as a number, for the run's measured frames, the game's own among them (the built-in
// player is in a game by then), and both bare yardsticks.
TEST_F(SdlAppTest, WindowedStatsLineHasTheFieldsTheRatiosAreTakenFrom) {
    const ShuntRun r =
        RunDesktop("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", "--autoplay --seconds 5 --stats" + DataDir());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string last = r.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    ASSERT_EQ(last.rfind("{\"frames\":", 0), 0u) << r.out;
    const auto field = [&last](const char* name) {
        const std::string key = std::string("\"") + name + "\":";
        const std::size_t at = last.find(key);
        return at == std::string::npos ? -1.0 : std::stod(last.substr(at + key.size()));
    };
    for (const char* name : {"frame_us_median", "frame_us_p99", "bare_us_median", "bare_paced_us_median",
                             "game_us_median", "game_us_p99"})
        EXPECT_GT(field(name), 0.0) << name << ": " << last;
    // The menu's frames are not the game's.
    EXPECT_GT(field("game_frames"), 0.0) << last;
    EXPECT_LT(field("game_frames"), field("frames")) << last;
}
