// Runs the real binary headless, as a player's bug report would be replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunShunt.h"

namespace fs = std::filesystem;

TEST(HeadlessRunTest, SameSeedAndScriptGiveIdenticalTraces) {
    TempDir dir;
    const fs::path script = dir.path / "play.txt";
    std::ofstream(script) << "# a few inputs\n0.5 key w\n1.0 drag 300 700 420 580\n1.5 tap 360 640\n";
    // Each run starts from an empty data folder: what a first run stores (the help seen, a
    // best score) is part of what the next one starts from.
    const std::string common = "--headless --seed 7 --seconds 3 --input " + script.string();
    const ShuntRun a = RunShunt(common + " --data-dir " + (dir.path / "data-a").string() + " --trace " +
                                (dir.path / "a.jsonl").string());
    const ShuntRun b = RunShunt(common + " --data-dir " + (dir.path / "data-b").string() + " --trace " +
                                (dir.path / "b.jsonl").string());
    ASSERT_EQ(a.exitCode, 0) << a.out;
    ASSERT_EQ(b.exitCode, 0) << b.out;
    const std::string ta = ReadWholeFile(dir.path / "a.jsonl");
    EXPECT_FALSE(ta.empty());
    EXPECT_NE(ta.find("\"ev\":\"scene\""), std::string::npos);
    EXPECT_EQ(ta, ReadWholeFile(dir.path / "b.jsonl"));
}

TEST(HeadlessRunTest, BadInputScriptNamesTheLineAndFails) {
    TempDir dir;
    const fs::path script = dir.path / "bad.txt";
    std::ofstream(script) << "0.5 key w\n1.0 jump\n";
    const ShuntRun r = RunShunt("--headless --seconds 1 --data-dir " + (dir.path / "data").string() + " --input " +
                            script.string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("bad.txt:2:"), std::string::npos) << r.out;
}

TEST(HeadlessRunTest, VersionIsTheProjectsOwn) {
    const ShuntRun r = RunShunt("--version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("shunt ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("0.0.0"), std::string::npos) << r.out;
}

TEST(HeadlessRunTest, WrongFlagIsOneClearErrorAndStatsLineIsLast) {
    TempDir dir;
    const ShuntRun bad = RunShunt("--headless --fps zero");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("--fps"), std::string::npos) << bad.out;

    const ShuntRun r = RunShunt("--headless --seconds 2 --stats --data-dir " + (dir.path / "data").string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string last = r.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("{\"frames\":", 0), 0u) << r.out;
    EXPECT_NE(last.find("\"heap_allocs_per_frame\":"), std::string::npos);
    // 2 s at 60 fps, minus the first second: 60 steady frames.
    EXPECT_NE(last.find("{\"frames\":60,"), std::string::npos) << last;
}

// Every swipe logs an info line: it goes to the log file, and to the console only on request.
TEST(HeadlessRunTest, InfoLinesGoToTheLogFileAndToTheConsoleOnlyWithVerbose) {
    TempDir dir;
    const std::string common = "--headless --autoplay --seed 2 --seconds 12 --data-dir " + (dir.path / "data").string();
    const ShuntRun quiet = RunShunt(common);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("[info]"), std::string::npos) << quiet.out;
    const std::string log = ReadWholeFile(dir.path / "data" / "shunt.log");
    EXPECT_NE(log.find("[info] MainCharacter::OnSwipe - "), std::string::npos) << log;

    const ShuntRun verbose = RunShunt(common + " --verbose");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.out;
    EXPECT_NE(verbose.out.find("[shunt] [info] MainCharacter::OnSwipe - "), std::string::npos) << verbose.out;
}

// A device as the input script would be read for ever: refused in one line before the run.
TEST(HeadlessRunTest, AnInputThatIsNotARegularFileIsRefused) {
    TempDir dir;
    const ShuntRun r =
        RunShunt("--headless --seconds 1 --input /dev/zero --data-dir " + (dir.path / "data").string(), "timeout 60");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.out, "shunt: /dev/zero: not a regular file\n");
}

// A game played and quit: the teardown finds every service it reaches still there, so the
// quit prints no warning that a service was already destroyed.
TEST(HeadlessRunTest, QuittingAfterAGameWarnsAboutNothing) {
    TempDir dir;
    const fs::path trace = dir.path / "trace.jsonl";
    const ShuntRun r = RunShunt("--headless --autoplay --seed 1 --seconds 30 --reachability 2 --data-dir " +
                                (dir.path / "data").string() + " --trace " + trace.string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(ReadWholeFile(trace).find("\"ev\":\"move\""), std::string::npos) << "no game was played";
    EXPECT_EQ(r.out.find("already destroyed"), std::string::npos) << r.out;
}
