/*
 * Checks where a logged line goes: to the captures, the listener, stderr and the log file, each
 * with its own rules about what it receives. The settings outlive a single test, so the fixture
 * puts them back after each one. Captures may be nested and each sees the line, while only the
 * innermost listener hears it. The last two tests cover threads and nested scopes, which let
 * several games log in one process without mixing their traces.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace {

// Restores the global log state a test changes.
class LogTest : public ::testing::Test {
protected:
    // The listener goes first: it may hold references to locals of the test body, and those are
    // gone by now. The empty path closes the log file.
    void TearDown() override {
        Log::SetListener({});
        Log::SetQuiet(false);
        Log::SetVerbose(false);
        Log::OpenFile({});
    }
};

TEST_F(LogTest, CaptureRecordsLevelAndTextVerbatim) {
    LogCapture capture;
    Log::Info("plain");
    // Text with braces and percent signs must come out unchanged, which fails if a message is ever
    // used as a format string.
    Log::Warning("braces {} {0} {:>5} and %v stay");
    // An empty message still counts as a line.
    Log::Error("");
    const std::vector<LogLine> expected = {{LogLevel::Info, "plain"},
                                           {LogLevel::Warning, "braces {} {0} {:>5} and %v stay"},
                                           {LogLevel::Error, ""}};
    EXPECT_EQ(capture.Lines(), expected);
}

TEST_F(LogTest, CountsByLevelAndByExactText) {
    LogCapture capture;
    Log::Warning("a");
    Log::Warning("a");
    Log::Warning("ab");
    Log::Error("a");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(capture.Count(LogLevel::Info), 0);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "a"), 2);  // not a prefix match
    EXPECT_EQ(capture.Count(LogLevel::Error, "a"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Info, "a"), 0);
    // Clearing drops the recorded lines but leaves the capture listening, as the next message
    // shows.
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
    Log::Info("after clear");
    EXPECT_EQ(capture.Count(LogLevel::Info, "after clear"), 1);
}

TEST_F(LogTest, NestedCapturesEachSeeTheLinesWhileAlive) {
    LogCapture outer;
    Log::Info("one");
    {
        LogCapture inner;
        Log::Info("two");
        // The inner capture starts empty and does not see "one", which was logged before it
        // existed; the outer one misses nothing while the inner one is alive.
        EXPECT_EQ(inner.Lines(), (std::vector<LogLine>{{LogLevel::Info, "two"}}));
    }
    Log::Info("three");
    EXPECT_EQ(outer.Lines(),
              (std::vector<LogLine>{{LogLevel::Info, "one"}, {LogLevel::Info, "two"}, {LogLevel::Info, "three"}}));
}

TEST_F(LogTest, ListenerGetsEveryLineAfterTheSinksAndCanBeCleared) {
    LogCapture capture;
    std::vector<LogLine> heard;
    std::vector<std::size_t> capturedWhenHeard;
    Log::SetListener([&](LogLevel level, std::string_view text) {
        heard.push_back({level, std::string(text)});
        // Notes how many lines the capture holds at the moment the listener runs. The sizes 1 and
        // 2 mean the current line was already in; a listener called first would see 0 and 1.
        capturedWhenHeard.push_back(capture.Lines().size());
    });
    Log::Info("x {}");
    Log::Error("y");
    EXPECT_EQ(heard, (std::vector<LogLine>{{LogLevel::Info, "x {}"}, {LogLevel::Error, "y"}}));
    // The sink had the line before the listener ran.
    EXPECT_EQ(capturedWhenHeard, (std::vector<std::size_t>{1, 2}));

    Log::SetListener({});
    Log::Warning("z");
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "z"), 1);
}

TEST_F(LogTest, ListenerThatLogsDoesNotHearItself) {
    LogCapture capture;
    int calls = 0;
    Log::SetListener([&](LogLevel, std::string_view) {
        ++calls;
        // Logging from inside a listener must not call it again, or this would recurse without
        // end. The line still reaches the capture.
        Log::Info("from listener");
    });
    Log::Warning("outer");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.Lines(),
              (std::vector<LogLine>{{LogLevel::Warning, "outer"}, {LogLevel::Info, "from listener"}}));
}

TEST_F(LogTest, ListenerMayReplaceItselfWhileRunning) {
    std::vector<std::string> heard;
    Log::SetListener([&](LogLevel, std::string_view text) {
        heard.push_back("first:" + std::string(text));
        // Replaces the function that is running right now. The old one has to stay alive until it
        // returns, because the next statement still uses its captured reference.
        Log::SetListener([&](LogLevel, std::string_view t) { heard.push_back("second:" + std::string(t)); });
        heard.push_back("first still running");
    });
    // Only the old listener gets this line; the new one takes over from the next.
    Log::Info("a");
    Log::Info("b");
    EXPECT_EQ(heard, (std::vector<std::string>{"first:a", "first still running", "second:b"}));
}

TEST_F(LogTest, StderrShowsLoggerNameAndLevelAndQuietSilencesOnlyStderr) {
    // Stays alive through the whole test to show that the console settings have no effect on
    // captures.
    LogCapture capture;
    ::testing::internal::CaptureStderr();
    Log::Info("hello {x}");
    Log::Warning("careful");
    Log::Error("broken");
    // Info lines (one per swipe) stay off the console unless asked for.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[shunt] [warning] careful\n[shunt] [error] broken\n");
    // Verbose adds info lines to the console; warnings and errors appear without it.
    Log::SetVerbose(true);
    ::testing::internal::CaptureStderr();
    Log::Info("hello {x}");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[shunt] [info] hello {x}\n");
    Log::SetVerbose(false);

    int heard = 0;
    Log::SetListener([&](LogLevel, std::string_view) { ++heard; });
    // Quiet empties the console only: the listener and the capture still receive the line, as the
    // checks below show.
    Log::SetQuiet(true);
    ::testing::internal::CaptureStderr();
    Log::Warning("hushed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "hushed"), 1);

    // With both switches on, quiet decides, so even a line that verbose asked for stays off the
    // console.
    Log::SetVerbose(true);
    ::testing::internal::CaptureStderr();
    Log::Info("quiet wins over verbose");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    Log::SetQuiet(false);
    Log::SetVerbose(false);
    ::testing::internal::CaptureStderr();
    Log::Warning("loud again");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[shunt] [warning] loud again\n");
}

TEST_F(LogTest, TheLogFileGetsEveryLevelAndRefusesASymlink) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shunt-logtest-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "shunt.log";
    std::ofstream(file) << "from the last run\n";
    // Keeps the console clear and also shows that quiet does not hold lines back from the file.
    // The info line gets there without verbose.
    Log::SetQuiet(true);
    // OpenFile returns an empty string on success and a message otherwise, so this comparison also
    // prints the reason when it fails.
    ASSERT_EQ(Log::OpenFile(file), "");
    Log::Info("swipe");
    Log::Warning("careful");
    // Closes the file before it is read back; the line logged after this must not appear in it.
    Log::OpenFile({});
    Log::Info("after closing");
    std::stringstream text;
    // The temporary stream lives until the end of the statement, long enough for its buffer to be
    // copied.
    text << std::ifstream(file).rdbuf();
    const std::string got = text.str();
    EXPECT_EQ(got.find("from the last run"), std::string::npos) << "emptied at each start";
    EXPECT_NE(got.find("[info] swipe\n"), std::string::npos) << got;
    EXPECT_NE(got.find("[warning] careful\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("after closing"), std::string::npos);

    // A link planted in a shared folder must not redirect the log into another file.
    const std::filesystem::path target = dir / "victim";
    std::ofstream(target) << "precious\n";
    const std::filesystem::path link = dir / "linked.log";
    std::filesystem::create_symlink(target, link);
    // Any message will do here; what counts is that opening through the link fails.
    EXPECT_NE(Log::OpenFile(link), "");
    Log::Warning("must not land in the victim");
    std::stringstream victim;
    victim << std::ifstream(target).rdbuf();
    // The target must be neither emptied by the attempt to open it nor extended by the warning
    // that follows.
    EXPECT_EQ(victim.str(), "precious\n");
    std::filesystem::remove_all(dir);
}

// Listeners and captures belong to a thread: a game running on another thread logs into its
// own trace, never into this one's.
TEST_F(LogTest, ListenersAndCapturesHearOnlyTheirOwnThread) {
    LogCapture capture;
    std::vector<std::string> here;
    Log::SetListener([&](LogLevel, std::string_view text) { here.emplace_back(text); });
    std::vector<std::string> there;
    std::size_t capturedThere = 0;
    // The other thread sets up its own capture and listener, both gone again before it ends. It
    // writes to variables of this test, which are read only after the join.
    std::thread other([&] {
        LogCapture theirs;
        Log::ScopedListener listener([&](LogLevel, std::string_view text) { there.emplace_back(text); });
        for (int i = 0; i < 100; ++i) Log::Info("there " + std::to_string(i));
        capturedThere = theirs.Lines().size();
    });
    // May run while the other thread is still logging, so its lines would show up in this listener
    // if the two were shared.
    Log::Info("here");
    other.join();
    EXPECT_EQ(here, std::vector<std::string>{"here"});
    EXPECT_EQ(there.size(), 100u);
    EXPECT_EQ(capturedThere, 100u);
    EXPECT_EQ(capture.Lines(), (std::vector<LogLine>{{LogLevel::Info, "here"}}));
}

// Engines taking turns on one thread: each scope routes to its own listener and gives the
// thread back to the one before.
TEST_F(LogTest, ScopedListenersNestAndRestore) {
    std::vector<std::string> heard;
    Log::SetListener([&](LogLevel, std::string_view text) { heard.push_back("outer:" + std::string(text)); });
    {
        // While this scope lives, the outer listener hears nothing: listeners replace one another,
        // where nested captures add up.
        Log::ScopedListener first([&](LogLevel, std::string_view text) { heard.push_back("a:" + std::string(text)); });
        Log::Info("1");
        {
            Log::ScopedListener second([&](LogLevel, std::string_view text) { heard.push_back("b:" + std::string(text)); });
            Log::Info("2");
        }
        Log::Info("3");
    }
    // Both scopes have ended, innermost first, so the listener set at the start is back.
    Log::Info("4");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:1", "b:2", "a:3", "outer:4"}));
}

}  // namespace
