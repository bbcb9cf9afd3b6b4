/*
 * Checks the desktop services against the real operating system: reading the network interfaces
 * into a reachability number, overriding that number, and handing web links to an external
 * command. Reachability is tested first as a pure function on made-up interface lists, then on the
 * machine's own. The link tests start real child processes that append to a shared file, so a test
 * has to wait for them before it reads the file or starts an opener whose lines must not mix.
 * Captured log lines show that refusals and failures are reported once.
 */
#include "devices/local/DesktopAppServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

// One row of the table: what is printed when the row fails, and expected is 0 for no usable
// interface, 1 when the usable ones are modems, 2 when another kind is usable.
struct ReachabilityCase {
    const char* what;
    std::vector<InterfaceInfo> interfaces;
    int expected;
};

class ReachabilityTable : public ::testing::TestWithParam<ReachabilityCase> {};

// A usable interface is up, has an address and is not a loopback, and the best one wins whatever
// its position. With wwan0 and then wlan0 both usable the answer is 2; with wwan0 usable and eth0
// down it falls back to 1.
TEST_P(ReachabilityTable, DecidesFromUsableInterfaces) {
    const ReachabilityCase& c = GetParam();
    EXPECT_EQ(ReachabilityFromInterfaces(c.interfaces), c.expected) << c.what;
}

// name, up, loopback, hasAddress
INSTANTIATE_TEST_SUITE_P(
    DesktopAppServicesTest, ReachabilityTable,
    ::testing::Values(
        ReachabilityCase{"nothing at all", {}, 0},
        ReachabilityCase{"loopback only", {{"lo", true, true, true}}, 0},
        ReachabilityCase{"ethernet", {{"lo", true, true, true}, {"eth0", true, false, true}}, 2},
        ReachabilityCase{"wifi", {{"wlp2s0", true, false, true}}, 2},
        ReachabilityCase{"ethernet down", {{"enp3s0", false, false, true}}, 0},
        ReachabilityCase{"ethernet without an address", {{"enp3s0", true, false, false}}, 0},
        ReachabilityCase{"modem only", {{"lo", true, true, true}, {"wwan0", true, false, true}}, 1},
        ReachabilityCase{"systemd-named modem", {{"wwp0s20f0u6", true, false, true}}, 1},
        ReachabilityCase{"ppp only", {{"ppp0", true, false, true}}, 1},
        ReachabilityCase{"modem listed before wifi", {{"wwan0", true, false, true}, {"wlan0", true, false, true}}, 2},
        ReachabilityCase{"modem with an unplugged cable", {{"wwan0", true, false, true}, {"eth0", false, false, true}}, 1},
        ReachabilityCase{"modem that is down", {{"wwan0", false, false, true}}, 0},
        ReachabilityCase{"a loopback with a modem-like name", {{"ppp-lo", true, true, true}}, 0}));

// An interface can hold several addresses, so a list made per address would repeat its name.
// Comparing each pair once, with j starting after i, finds such a repeat.
TEST(DesktopAppServicesTest, ListsThisMachinesInterfacesFoldedByName) {
    const PoolVector<InterfaceInfo> interfaces = ListNetworkInterfaces();
    for (std::size_t i = 0; i < interfaces.size(); ++i)
        for (std::size_t j = i + 1; j < interfaces.size(); ++j)
            EXPECT_NE(interfaces[i].name, interfaces[j].name) << "listed twice";
    // Every Linux machine, containers included, has an up loopback with 127.0.0.1 or ::1.
    bool loopback = false;
    // The three flags must meet in a single entry, so folding that loses a flag or the address
    // fails here.
    for (const InterfaceInfo& i : interfaces)
        if (i.loopback && i.up && i.hasAddress) loopback = true;
    EXPECT_TRUE(loopback);
}

TEST(DesktopAppServicesTest, OverrideReplacesTheInterfacesAndRefusesNonsense) {
    DesktopAppServices app;
    const int real = app.NetworkReachability();
    // Picks a value that differs from the real one, so the override cannot pass by coincidence: a
    // real 1 gives 2, a real 0 or 2 gives 1.
    const int other = real == 1 ? 2 : 1;
    app.OverrideReachability(other);
    EXPECT_EQ(app.NetworkReachability(), other);

    // Quiet mode does not hide lines from the capture: both refused values, 7 and -1, are still
    // counted.
    LogCapture log;
    Log::SetQuiet(true);
    app.OverrideReachability(7);
    app.OverrideReachability(-1);
    Log::SetQuiet(false);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(app.NetworkReachability(), other) << "a refused value must keep the previous override";

    // Zero is a valid override meaning no network, distinct from nullopt, which removes the
    // override. The last check expects the machine's network to be the same as at the first
    // reading.
    app.OverrideReachability(0);
    EXPECT_EQ(app.NetworkReachability(), 0);
    app.OverrideReachability(std::nullopt);
    EXPECT_EQ(app.NetworkReachability(), real);
}

TEST(DesktopAppServicesTest, ApplicationIdentifier) {
    EXPECT_EQ(DesktopAppServices().ApplicationIdentifier(), "io.shunt.Shunt");
    EXPECT_EQ(DesktopAppServices("org.example.Other").ApplicationIdentifier(), "org.example.Other");
}

// OpenURL with a stand-in opener: a shell script that writes its argument count and each
// argument to a file, so the test sees exactly what the opener received.
class OpenURLTest : public ::testing::Test {
protected:
    // The process id and test name keep test processes running side by side out of each other's
    // folders. The folder is emptied first, as an earlier process may have had the same id.
    void SetUp() override {
        Log::SetQuiet(true);
        dir_ = std::filesystem::temp_directory_path() /
               ("shunt-openurl-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        out_ = dir_ / "args.txt";
        opener_ = dir_ / "opener";
        std::ofstream script(opener_);
        // Quoting "$@" keeps each argument whole, and the brackets show where it starts and ends.
        // The argument "a b" gives argc=1 and [a b]; if it were split, argc=2 and two bracketed
        // lines would appear. Output is appended, so successive openers add up in one file.
        script << "#!/bin/sh\n"
               << "out='" << out_.string() << "'\n"
               << "printf 'argc=%s\\n' \"$#\" >> \"$out\"\n"
               << "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n";
        // Closing flushes the script to disk, and Linux can refuse to run a file that is still
        // open for writing.
        script.close();
        ::chmod(opener_.c_str(), 0755);
        app_.SetOpenCommand(opener_.string());
    }
    // Waiting comes first, so no opener is still using the folder while it is being removed.
    void TearDown() override {
        app_.WaitForOpeners();
        Log::SetQuiet(false);
        std::filesystem::remove_all(dir_);
    }

    // Returns what all openers of this test have written so far, since nothing clears the file
    // between calls. If none has run, the file does not exist and the result is empty.
    std::string Received() {
        app_.WaitForOpeners();
        std::ifstream in(out_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_, out_, opener_;
    DesktopAppServices app_;
};

TEST_F(OpenURLTest, TheLinkArrivesAsOneUnchangedArgument) {
    // Holds a quote, semicolon, substitutions, a pipe and a redirection. If a shell parsed the
    // link, the argument would arrive changed and a touch could create one of the two files
    // checked below.
    const std::string nasty = "https://example.org/a b;touch '" + (dir_ / "pwned").string() +
                              "';$(touch " + (dir_ / "pwned2").string() + ")`id`&x=\"1\"|more>out";
    LogCapture log;
    EXPECT_TRUE(app_.OpenURL(nasty));
    app_.WaitForOpeners();  // two openers at once would interleave their lines
    EXPECT_TRUE(app_.OpenURL("http://shunt.example/leaderboard?id=7#top"));
    EXPECT_EQ(Received(), "argc=1\n[" + nasty + "]\nargc=1\n[http://shunt.example/leaderboard?id=7#top]\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned2"));
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(OpenURLTest, RefusesLinksThatAreNotPlainWebLinks) {
    // Covers missing or other schemes, a leading dash or space, a missing host and control
    // characters. The explicit length 24 is 20 characters of link, the zero byte and "nul";
    // without it the string would end at the zero byte and be an acceptable link.
    const std::vector<std::string> refused = {
        "",
        "example.org",
        "ftp://example.org/file",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "--help",
        " https://example.org",
        "https://",
        "https:///path-without-host",
        "https://example.org/\nsecond line",
        "https://example.org/\ttab",
        std::string("https://example.org/\0nul", 24),
        "https://example.org/\x7f",
        "https://example.org/\x1b[31mred",
    };
    for (const std::string& url : refused) {
        LogCapture log;
        EXPECT_FALSE(app_.OpenURL(url)) << url;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << url;
        EXPECT_EQ(log.Lines().size(), 1u) << url;
        // The cast matters where char is signed: bytes of 0x80 and above would be negative and
        // wrongly count as below 0x20.
        for (const LogLine& line : log.Lines())
            for (char c : line.text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "raw control byte logged";
    }
    EXPECT_EQ(Received(), "") << "the opener must not run for a refused link";
    // The scheme is not case-sensitive.
    EXPECT_TRUE(app_.OpenURL("HTTPS://Example.org/"));
    EXPECT_EQ(Received(), "argc=1\n[HTTPS://Example.org/]\n");
}

// Tries a full path with no file behind it, then a bare name that a PATH search cannot find.
// OpenURL itself must return false in both cases, so a failed start has to be known before it
// returns.
TEST_F(OpenURLTest, AnOpenerThatCannotStartWarnsOnce) {
    app_.SetOpenCommand((dir_ / "no-such-opener").string());
    LogCapture log;
    EXPECT_FALSE(app_.OpenURL("https://example.org/"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Lines().size(), 1u);

    app_.SetOpenCommand("shunt-opener-that-is-not-on-path");
    log.Clear();
    EXPECT_FALSE(app_.OpenURL("https://example.org/"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(OpenURLTest, AnOpenerThatExitedIsReapedByTheNextCall) {
    ASSERT_TRUE(app_.OpenURL("https://example.org/1"));
    // Wait for the first opener to exit without reaping it, to learn its pid.
    siginfo_t info{};
    // WNOWAIT leaves the exited child waitable, so reaping it is still up to the service. P_ALL is
    // enough because one child exists at this point.
    ASSERT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);
    const pid_t first = info.si_pid;
    ASSERT_GT(first, 0);

    ASSERT_TRUE(app_.OpenURL("https://example.org/2"));
    int status = 0;
    // WNOHANG keeps the check from blocking. A return of -1 with ECHILD means the child is already
    // reaped; its pid would mean it was still a zombie.
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), -1) << "the exited opener was left a zombie";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(Received(), "argc=1\n[https://example.org/1]\nargc=1\n[https://example.org/2]\n");
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "WaitForOpeners left a child behind";
}

// The game polls once a frame: a finished opener is reaped there (no zombie is left until the
// next link), and one that failed is counted once, so the game can say so.
TEST_F(OpenURLTest, FinishedOpenersAreReapedByThePollAndFailuresCounted) {
    // This opener starts properly and then exits with 3, so OpenURL returns true and the failure
    // shows up when the child is reaped.
    const std::filesystem::path failing = dir_ / "failing-opener";
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    ::chmod(failing.c_str(), 0755);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing opener" : "working opener");
        app_.SetOpenCommand(fails ? failing.string() : opener_.string());
        LogCapture log;
        ASSERT_TRUE(app_.OpenURL("https://example.org/"));
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);  // exited, not yet reaped
        // One call reaps the child, logs a failure and hands over the count, which starts again
        // from zero: the failing opener gives 1 here and 0 on the second call.
        EXPECT_EQ(app_.TakeFailedLinks(), fails ? 1 : 0);
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "the poll left a zombie";
        EXPECT_EQ(app_.TakeFailedLinks(), 0) << "counted once";
        EXPECT_EQ(log.Count(LogLevel::Warning), fails ? 1 : 0);
    }
    // Nothing started: the poll costs nothing and says nothing.
    EXPECT_EQ(app_.TakeFailedLinks(), 0);
}

}  // namespace
