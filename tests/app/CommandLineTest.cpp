/*
 * Checks which command lines ParseCommandLine accepts and what it says about the others, in
 * process and without starting a game. Parse builds an argv from plain strings, and Refusal
 * reduces the outcome to the printed message, empty when accepted. Refusals are held to a shape as
 * well as a wording: exit code 2, a single line and a bounded length.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::variant<RunOptions, CommandLineExit> Parse(std::vector<std::string> args) {
    // The program name fills slot 0, as in a real argv. It goes in before the pointers are taken,
    // because a later insertion could move the strings and leave argv pointing at dead text.
    args.insert(args.begin(), "shunt");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The one line a refused command line prints, or "" when it was accepted.
std::string Refusal(std::vector<std::string> args) {
    auto parsed = Parse(std::move(args));
    const auto* exit = std::get_if<CommandLineExit>(&parsed);
    if (!exit) return "";
    // A non-fatal check: a wrong code fails the test, and the message still reaches the caller's
    // own checks.
    EXPECT_EQ(exit->code, 2);
    return exit->output;
}

// A command line that must be refused, with a fragment its message has to contain.
struct RefusedCase {
    std::vector<std::string> args;
    const char* says;  // part of the message
};

TEST(CommandLineTest, NonFiniteAndOutOfRangeNumbersAreRefusedReadably) {
    // The rows mix words that floating-point parsers accept (nan, inf), values too large for the
    // type (1e400 is beyond a double's roughly 1.8e308, twenty nines beyond 64 bits' roughly
    // 1.8e19) and ordinary numbers outside the allowed range.
    const RefusedCase cases[] = {
        {{"--headless", "--seconds", "nan"}, "got 'nan'"},
        {{"--headless", "--seconds", "NaN"}, "got 'NaN'"},
        {{"--headless", "--seconds", "inf"}, "got 'inf'"},
        {{"--headless", "--seconds", "-inf"}, "got '-inf'"},
        {{"--headless", "--seconds", "1e400"}, "got '1e400'"},
        {{"--headless", "--seconds", "-1"}, "a finite number of seconds above 0"},
        {{"--headless", "--seconds", "0"}, "above 0"},
        {{"--headless", "--frames", "-1"}, "a whole number from 1"},
        {{"--headless", "--frames", "1.5"}, "got '1.5'"},
        {{"--headless", "--frames", "99999999999999999999"}, "a whole number from 1"},
        {{"--screenshot", "inf:a.png"}, "is not TIME:FILE"},
        {{"--screenshot", "nan:a.png"}, "is not TIME:FILE"},
        {{"--screenshot", "infinity:a.png"}, "is not TIME:FILE"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        const std::string out = Refusal(c.args);
        // This has to stop the test: for an empty string size() - 1 wraps round to npos, so the
        // newline check below would pass.
        ASSERT_FALSE(out.empty()) << "accepted";
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
        EXPECT_LT(out.size(), 200u) << "no 300-digit range: " << out;
    }
    // Seconds may have a fraction or an exponent, so "1e3" must arrive as 1000.
    for (const char* good : {"0.5", "300", "1e3"}) {
        auto parsed = Parse({"--headless", "--seconds", good});
        ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << good;
        EXPECT_EQ(std::get<RunOptions>(parsed).seconds, std::stod(good));
    }
}

TEST(CommandLineTest, EchoedInputIsQuotedAndCut) {
    const std::string huge(100000, 'x');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--seconds", huge}, {"--seed", huge}, {"--window", huge},
          {"--screenshot", "1:" + huge + "/a.png"}, {"--seconds", "1\n[shunt] [error] forged"},
          {"--seed", "1\n[shunt] [error] forged"}, {"--no-such-flag\nforged"},
          // Found by the fuzzer: control bytes print four characters each.
          {"-ae" + std::string(300, '\x11'), "-\n:" + std::string(300, '\x1a')},
          {"--window", std::string(1000, '\x01')}, {"--leaderboard-url", "http://" + huge + "/a b"},
          {"--leaderboard-url", "http://a b\n[shunt] [error] forged"}}) {
        const std::string out = Refusal(args);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
        // The limit applies to the escaped text: 1000 control bytes at four characters each would
        // be 4000 characters if they were not cut.
        EXPECT_LT(out.size(), 400u) << out.substr(0, 400);
        // A search backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(out.rfind("shunt: ", 0), 0u) << out;
    }
}

TEST(CommandLineTest, ScreenshotsNeedAWindowAndAnExistingFolder) {
    const std::filesystem::path here = std::filesystem::temp_directory_path();
    EXPECT_NE(Refusal({"--headless", "--screenshot", "1:" + (here / "a.png").string()}).find("needs a window"),
              std::string::npos);
    const std::string missing = (here / "shunt-no-such-folder-for-shots" / "a.png").string();
    const std::string out = Refusal({"--screenshot", "1:" + missing});
    EXPECT_NE(out.find("folder '" + (here / "shunt-no-such-folder-for-shots").string() + "' does not exist"),
              std::string::npos)
        << out;
    // Refusing the path must not create the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(here / "shunt-no-such-folder-for-shots"));
    // Only the folder has to exist; nothing here creates a.png.
    EXPECT_EQ(Refusal({"--screenshot", "1:" + (here / "a.png").string()}), "");
    EXPECT_EQ(Refusal({"--screenshot", "1:plain.png"}), "") << "the working folder";
}

TEST(CommandLineTest, VerboseIsOffUnlessAskedFor) {
    // If the line were refused, std::get would throw, which also fails the test.
    EXPECT_FALSE(std::get<RunOptions>(Parse({"--headless"})).verbose);
    EXPECT_TRUE(std::get<RunOptions>(Parse({"--headless", "--verbose"})).verbose);
}

}  // namespace

TEST(CommandLineTest, TheOnlineLeaderboardAddressIsCheckedAndNeverReachedByAReplay) {
    // 99999 is above the highest port, 65535. The last row has a well-formed address and is
    // refused only for being combined with --replay.
    const RefusedCase refused[] = {
        {{"--leaderboard-url", "ftp://example.org"}, "not an http:// or https:// address"},
        {{"--leaderboard-url", "http://host:99999"}, "port"},
        {{"--leaderboard-url", "127.0.0.1:8080"}, "'127.0.0.1:8080'"},
        {{"--leaderboard-url", "http://127.0.0.1:8080", "--replay", "game.rpl"}, "without the network"},
    };
    for (const RefusedCase& c : refused) {
        const std::string out = Refusal(c.args);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("--leaderboard-url"), std::string::npos) << out;
    }
    const auto parsed = Parse({"--headless", "--leaderboard-url", "http://127.0.0.1:8080/shunt"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
    EXPECT_EQ(std::get<RunOptions>(parsed).leaderboardUrl, "http://127.0.0.1:8080/shunt");
    EXPECT_EQ(std::get<RunOptions>(Parse({"--headless"})).leaderboardUrl, "") << "the local leaderboard by default";
}
