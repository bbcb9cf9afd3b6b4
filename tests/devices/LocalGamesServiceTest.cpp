#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "devices/local/LocalGamesService.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;

namespace {
struct LocalGamesFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("shunt-games-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::SetQuiet(true);
    }
    void TearDown() override {
        Log::SetQuiet(false);
        fs::remove_all(dir);
    }
    // One run of the program: an engine and the service on the same data folder.
    struct Run {
        Engine engine;
        LocalGamesService service;
        explicit Run(const fs::path& d) : engine(EngineOptions{0, d}), service(engine.settings(), d) {
            engine.SetGamesService(&service);
            service.Activate();
            service.SignIn({});
            StepFrames(engine, 2);
        }
        bool Report(std::int64_t score) {
            int result = -1;
            service.ReportScore(score, "board", [&](bool ok) { result = ok ? 1 : 0; });
            StepFrames(engine, 3);
            return result == 1;
        }
    };
};
}  // namespace

TEST_F(LocalGamesFixture, FirstSignInMakesADefaultProfileAndTheNameIsKept) {
    {
        Engine engine(EngineOptions{0, dir});
        LocalGamesService service(engine.settings(), dir);
        engine.SetGamesService(&service);
        service.Activate();
        // Like a phone service: signed out until a sign-in has answered.
        EXPECT_FALSE(service.IsSignedIn());
        EXPECT_FALSE(engine.settings().HasKey(LocalGamesService::kNameKey));
        int answer = -1;
        service.SignIn([&](bool ok) { answer = ok; });
        EXPECT_FALSE(service.IsSignedIn());
        StepFrames(engine, 2);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(service.IsSignedIn());
        EXPECT_EQ(engine.settings().GetString(LocalGamesService::kNameKey, ""), "Player");
    }
    Run run(dir);
    EXPECT_EQ(run.service.PlayerName(), "Player");
    run.service.SetPlayerName("  Ada\n ");
    run.service.SetPlayerName("   ");  // nothing left: the name stays
    Run again(dir);
    EXPECT_EQ(again.service.PlayerName(), "Ada");
}

TEST_F(LocalGamesFixture, ScoresBeforeSignInFailAndTopMarksTheCurrentNamesEntries) {
    Engine engine(EngineOptions{0, dir});
    LocalGamesService service(engine.settings(), dir);
    engine.SetGamesService(&service);
    service.Activate();
    int answer = -1;
    service.ReportScore(50, "board", [&](bool ok) { answer = ok; });
    StepFrames(engine, 2);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(fs::exists(service.File()));

    service.SignIn({});
    StepFrames(engine, 2);
    auto report = [&](std::int64_t score) {
        service.ReportScore(score, "board", {});
        StepFrames(engine, 2);
    };
    report(30);
    service.SetPlayerName("Bo");
    report(45);
    report(10);
    const auto top = service.Top(10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Bo");
    EXPECT_TRUE(top[0].own);
    EXPECT_EQ(top[1].name, "Player");
    EXPECT_FALSE(top[1].own);
    EXPECT_TRUE(top[2].own);
}

TEST_F(LocalGamesFixture, CompletionsComeAFrameOrMoreLaterNeverInsideTheRequest) {
    Run run(dir);
    bool called = false;
    run.service.ReportScore(5, "board", [&](bool) { called = true; });
    EXPECT_FALSE(called);
    StepFrames(run.engine, 1);
    EXPECT_FALSE(called);  // not after the frame of the request
    StepFrames(run.engine, 1);
    EXPECT_TRUE(called);
}

TEST_F(LocalGamesFixture, TwoRunsAddScoresAndTheBestTenAreShownHighestFirst) {
    {
        Run first(dir);
        for (int s : {40, 120, 7, 80, 3, 55}) EXPECT_TRUE(first.Report(s));
    }
    Run second(dir);
    for (int s : {90, 1, 150, 60, 20, 130}) EXPECT_TRUE(second.Report(s));
    const auto top = second.service.Top(10);
    ASSERT_EQ(top.size(), 10u);
    std::vector<std::int64_t> scores;
    for (const auto& e : top) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<std::int64_t>{150, 130, 120, 90, 80, 60, 55, 40, 20, 7}));
    second.service.ShowLeaderboard("board");
    EXPECT_TRUE(second.service.LeaderboardRequested());
}

TEST_F(LocalGamesFixture, BrokenLeaderboardIsKeptAsideReplacedAndThatPostFails) {
    std::ofstream(dir / "leaderboard.json") << "{\"scores\": [ {\"name\": \"x\", \"sco";
    LogCapture log;
    Run run(dir);
    EXPECT_FALSE(run.Report(70));  // remembered by the caller as a failed post
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(fs::exists(dir / "leaderboard.json.bad"));
    EXPECT_TRUE(run.Report(90));
    ASSERT_EQ(run.service.Top(10).size(), 1u);
    EXPECT_EQ(run.service.Top(10)[0].score, 90);
}

TEST_F(LocalGamesFixture, HostileEntriesAreCleanedSortedCutAndOutOfRangeScoresDropped) {
    std::string invalidUtf8 = "Bad\xff\xfe byte";
    std::string scores = "[";
    scores += R"({"name":"low","score":5},)";
    scores += R"({"name":"Line\r\nbreak\u0000nul\u0007bell","score":300},)";
    scores += R"({"name":"huge","score":18446744073709551615},)";
    scores += R"({"name":"negative","score":-1},)";
    scores += R"({"name":"nineteen digits","score":1234567890123456789},)";
    scores += R"({"name":"float","score":12.5},)";
    scores += R"({"name":"text","score":"40"},)";
    scores += R"({"name":")" + std::string(10000, 'W') + R"(","score":200},)";
    scores += R"({"name":")" + invalidUtf8 + R"(","score":100},)";
    scores += R"({"name":"C1 control","score":50},)";
    scores += R"({"name":"half \ud800 pair \udc00 \\ud800 \ud83d\ude00","score":20},)";
    scores += R"({"name":"Zoë ünïcödé ñámé thát is lóng","score":400})";
    scores += "]";
    std::ofstream(dir / "leaderboard.json") << R"({"scores":)" << scores << "}";
    LogCapture log;
    Run run(dir);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning for the dropped entries";
    EXPECT_FALSE(fs::exists(dir / "leaderboard.json.bad")) << "the rest of the file is good";
    const auto top = run.service.Top(100);
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const auto& e : top) got.emplace_back(e.name, e.score);
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"Zoë ünïcödé ñámé thát is", 400},  // 24 characters, more bytes
        {"Line  break nul bell", 300},
        {std::string(24, 'W'), 200},
        {"Bad\xEF\xBF\xBD\xEF\xBF\xBD byte", 100},
        {"C1 control", 50},
        {"half \xEF\xBF\xBD pair \xEF\xBF\xBD \\ud800 \xF0\x9F\x98\x80", 20},  // a whole pair stays
        {"low", 5},
    };
    EXPECT_EQ(got, expected);
    // Written back clean.
    EXPECT_TRUE(run.Report(60));
    Run again(dir);
    ASSERT_EQ(again.service.Top(100).size(), 8u);
    EXPECT_EQ(again.service.Top(100)[3].name, "Bad\xEF\xBF\xBD\xEF\xBF\xBD byte");
}

TEST_F(LocalGamesFixture, AtMostAHundredEntriesAndAHugeFileIsNotRead) {
    {
        std::ofstream out(dir / "leaderboard.json");
        out << R"({"scores":[)";
        for (int i = 0; i < 150; ++i) out << (i ? "," : "") << R"({"name":"p","score":)" << i << "}";
        out << "]}";
    }
    {
        Run run(dir);
        const auto top = run.service.Top(1000);
        ASSERT_EQ(top.size(), LocalGamesService::kKeptEntries);
        EXPECT_EQ(top.front().score, 149);
        EXPECT_EQ(top.back().score, 50);
    }
    // A million entries: not read at all (once, at start), kept aside, the game goes on.
    {
        std::ofstream out(dir / "leaderboard.json");
        out << R"({"scores":[)";
        for (int i = 0; i < 1000000; ++i) out << (i ? "," : "") << R"({"name":"p","score":1})";
        out << "]}";
    }
    LogCapture log;
    Run run(dir);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(run.service.Top(10).empty());
    EXPECT_TRUE(fs::exists(dir / "leaderboard.json.bad"));
    EXPECT_FALSE(run.Report(5)) << "the first post replaces the file and counts as not posted";
    EXPECT_TRUE(run.Report(6));
    EXPECT_LT(fs::file_size(dir / "leaderboard.json"), 200u);
}

TEST_F(LocalGamesFixture, TheFileIsReadOnceWhenTheServiceIsMade) {
    std::ofstream(dir / "leaderboard.json") << R"({"scores":[{"name":"a","score":10}]})";
    Run run(dir);
    // Changed behind its back: the service goes on from what it read (no parse per game over).
    std::ofstream(dir / "leaderboard.json") << R"({"scores":[{"name":"b","score":99}]})";
    ASSERT_EQ(run.service.Top(10).size(), 1u);
    EXPECT_EQ(run.service.Top(10)[0].name, "a");
    EXPECT_TRUE(run.Report(20));
    const auto top = run.service.Top(10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].score, 20);
    EXPECT_EQ(top[1].name, "a");
}

// Anyone who can write the data folder may plant links: a save never writes through one.
TEST_F(LocalGamesFixture, APlantedLinkNeverRedirectsTheLeaderboard) {
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "precious";
    {
        Run run(dir);
        fs::create_symlink(victim, dir / "leaderboard.json.tmp");  // after the file was read
        EXPECT_TRUE(run.Report(10));
        EXPECT_TRUE(run.Report(20));
    }
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(fs::symlink_status(dir / "leaderboard.json").type(), fs::file_type::regular);
    Run again(dir);
    EXPECT_EQ(again.service.Top(10).size(), 2u);
}

TEST(GamesServiceTest, EngineDefaultIsOfflineAndAnswersNo) {
    Engine engine;
    EXPECT_FALSE(engine.games().IsSignedIn());
    int answer = -1;
    engine.games().SignIn([&](bool ok) { answer = ok; });
    StepFrames(engine, 2);
    EXPECT_EQ(answer, 0);
}
