/*
 * Feeds text scripts to the parser and checks the commands that come out, or the exact error
 * message when a line is refused. A script has one command per line, each led by a time, and
 * errors name the source and the line, counted from 1 with comments and blank lines included. Most
 * tests parse strings under a made-up file name. The file tests go through LoadInputScript with
 * real files in a temporary folder, where the checks on file type and size come into play.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/InputScript.h"

namespace {

using Kind = InputCommand::Kind;

// Turns a parse into its message so that tests can compare plain strings. A script that parses
// without error gives a text no real message matches, so a missing error shows up as a failed
// comparison.
std::string ErrorOf(std::string_view text) {
    try {
        ParseInputScript(text, "play.txt");
    } catch (const InputScriptError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(InputScriptTest, ParsesEveryCommandSkippingCommentsAndBlankLines) {
    // The input mixes what must be skipped or trimmed: a line of only spaces and a tab, a carriage
    // return before the newline, and comments with and without a space before them. Two commands
    // may share a time, as at 5.5 and 6.0.
    const std::vector<InputCommand> cmds = ParseInputScript(
        "# a whole game, replayed\n"
        "\n"
        "5.5 key W                  # key W goes down\n"
        "   \t\n"
        "5.5 key kp9\r\n"
        "5.75 key F11\n"
        "6.0 drag 300 700 420 580\n"
        "6.0 drag 300.5 700 -20 580 0.3#no space before the comment\n"
        "7 tap 360 640\n"
        "8.0 click   Sound Button   # names may hold spaces\n"
        "60 quit\n",
        "play.txt");
    // Stops here on a wrong count, since the checks below index up to cmds[7].
    ASSERT_EQ(cmds.size(), 8u);

    EXPECT_EQ(cmds[0].kind, Kind::Key);
    EXPECT_DOUBLE_EQ(cmds[0].time, 5.5);
    // Key names are stored in lower case, whatever the script used.
    EXPECT_EQ(cmds[0].key, "w");
    EXPECT_EQ(cmds[0].line, 3);

    EXPECT_EQ(cmds[1].key, "kp9");
    EXPECT_EQ(cmds[1].line, 5);
    EXPECT_EQ(cmds[2].key, "f11");
    EXPECT_DOUBLE_EQ(cmds[2].time, 5.75);

    EXPECT_EQ(cmds[3].kind, Kind::Drag);
    EXPECT_EQ(cmds[3].from, Vector2(300, 700));
    EXPECT_EQ(cmds[3].to, Vector2(420, 580));
    // A drag that gives no duration gets 0.15.
    EXPECT_DOUBLE_EQ(cmds[3].duration, 0.15);

    EXPECT_EQ(cmds[4].kind, Kind::Drag);
    EXPECT_EQ(cmds[4].from, Vector2(300.5f, 700));
    // Coordinates may be negative, so a drag can end outside the screen.
    EXPECT_EQ(cmds[4].to, Vector2(-20, 580));
    // The comment sign ends the number even with no space between them; otherwise the duration
    // would read as 0.3#no and be refused.
    EXPECT_DOUBLE_EQ(cmds[4].duration, 0.3);
    EXPECT_DOUBLE_EQ(cmds[4].time, 6.0);

    EXPECT_EQ(cmds[5].kind, Kind::Tap);
    EXPECT_EQ(cmds[5].from, Vector2(360, 640));
    EXPECT_DOUBLE_EQ(cmds[5].time, 7.0);

    EXPECT_EQ(cmds[6].kind, Kind::Click);
    // The name is the rest of the line with the spaces around it and the comment removed, while
    // the space inside it stays.
    EXPECT_EQ(cmds[6].target, "Sound Button");
    EXPECT_EQ(cmds[6].line, 10);

    EXPECT_EQ(cmds[7].kind, Kind::Quit);
    EXPECT_DOUBLE_EQ(cmds[7].time, 60.0);
    EXPECT_EQ(cmds[7].line, 11);
}

TEST(InputScriptTest, TimesArePlainDecimals) {
    // Digits may be missing on one side of the point, and leading zeros are harmless. A lone
    // point, a sign or an exponent is refused, as the table of bad lines shows.
    const auto cmds = ParseInputScript(".5 key enter\n2. key space\n0002.250 key 0", "play.txt");
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_DOUBLE_EQ(cmds[0].time, 0.5);
    EXPECT_DOUBLE_EQ(cmds[1].time, 2.0);
    EXPECT_DOUBLE_EQ(cmds[2].time, 2.25);
}

TEST(InputScriptTest, EmptyOrCommentOnlyScriptHasNoCommands) {
    EXPECT_TRUE(ParseInputScript("", "play.txt").empty());
    // The last comment ends at the end of the text instead of at a newline.
    EXPECT_TRUE(ParseInputScript("# nothing\n\n  # still nothing", "play.txt").empty());
}

TEST(InputScriptTest, LastLineNeedsNoNewline) {
    const auto cmds = ParseInputScript("1 key a\n2 key 7", "play.txt");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].key, "7");
    EXPECT_EQ(cmds[1].line, 2);
}

// A script with one fault and the whole message expected for it, so a change of wording in the
// parser has to be made here too.
struct BadScript {
    const char* text;
    const char* error;
};

class InputScriptBadLineTest : public ::testing::TestWithParam<BadScript> {};

// Messages quote the script's own spelling: after 6.50, a time of 6.4 is reported against '6.50',
// trailing zero and all. Control bytes are quoted as escapes such as \x1b, and a carriage return
// at the end of the line is dropped before quoting.
TEST_P(InputScriptBadLineTest, NamesLineAndProblem) {
    EXPECT_EQ(ErrorOf(GetParam().text), GetParam().error);
}

// Two good lines first, so the line number shows it counts comments and blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, InputScriptBadLineTest,
    ::testing::Values(
        BadScript{"# intro\n\n1 jump\n", "play.txt:3: unknown command 'jump'"},
        BadScript{"0 key a\n1 key a\n\n\nx key w\n", "play.txt:5: bad time 'x'"},
        BadScript{"-1 key w", "play.txt:1: bad time '-1'"},
        BadScript{"+1 key w", "play.txt:1: bad time '+1'"},
        BadScript{"1e3 key w", "play.txt:1: bad time '1e3'"},
        BadScript{".5e0 key w", "play.txt:1: bad time '.5e0'"},
        BadScript{"inf quit", "play.txt:1: bad time 'inf'"},
        BadScript{". quit", "play.txt:1: bad time '.'"},
        BadScript{"key w", "play.txt:1: bad time 'key'"},
        BadScript{"1.2.3 quit", "play.txt:1: bad time '1.2.3'"},
        BadScript{"2   # what?", "play.txt:1: missing command after the time"},
        BadScript{"1 key", "play.txt:1: key needs one key name"},
        BadScript{"1 key w e", "play.txt:1: key needs one key name"},
        BadScript{"1 key ctrl", "play.txt:1: unknown key 'ctrl'"},
        BadScript{"1 key kp2", "play.txt:1: unknown key 'kp2'"},
        BadScript{"1 key !", "play.txt:1: unknown key '!'"},
        BadScript{"1 Quit", "play.txt:1: unknown command 'Quit'"},
        BadScript{"\n\n\n\n1 drag 1 2 3",
                  "play.txt:5: drag needs 4 numbers and an optional duration"},
        BadScript{"1 drag 1 2 3 x", "play.txt:1: drag needs 4 numbers and an optional duration"},
        BadScript{"1 drag 1 2 3 4 5 6",
                  "play.txt:1: drag needs 4 numbers and an optional duration"},
        BadScript{"1 drag 1 2 3 4 fast",
                  "play.txt:1: drag needs 4 numbers and an optional duration"},
        BadScript{"1 drag 1 2 3 4 0", "play.txt:1: drag duration must be > 0 (got '0')"},
        BadScript{"1 drag 1 2 3 4 -0.1", "play.txt:1: drag duration must be > 0 (got '-0.1')"},
        BadScript{"1 tap 5", "play.txt:1: tap needs 2 numbers"},
        BadScript{"1 tap 5 nan", "play.txt:1: tap needs 2 numbers"},
        BadScript{"1 tap 5 6 7", "play.txt:1: tap needs 2 numbers"},
        BadScript{"1 click   # the name is missing", "play.txt:1: click needs a button name"},
        BadScript{"1 quit now", "play.txt:1: quit takes nothing after it"},
        BadScript{"6 key w\n6 key w\n5 key w\n",
                  "play.txt:3: times must not go backwards ('5' after '6')"},
        BadScript{"6.50 key w\n6.4 quit",
                  "play.txt:2: times must not go backwards ('6.4' after '6.50')"},
        // What is echoed stays on one line and short, whatever the file holds.
        BadScript{"1 ju\x1bmp\r", "play.txt:1: unknown command 'ju\\x1bmp'"},
        BadScript{"1 key \x7f", "play.txt:1: unknown key '\\x7f'"},
        BadScript{"1 pad", "play.txt:1: pad needs a button name or stick X Y"},
        BadScript{"1 pad a b", "play.txt:1: pad needs a button name or stick X Y"},
        BadScript{"1 pad z", "play.txt:1: unknown pad button 'z'"},
        BadScript{"1 pad stick 1", "play.txt:1: pad stick needs 2 numbers from -1 to 1"},
        BadScript{"1 pad stick 0 1.5", "play.txt:1: pad stick needs 2 numbers from -1 to 1"},
        BadScript{"1 pad stick x 0", "play.txt:1: pad stick needs 2 numbers from -1 to 1"},
        BadScript{"1 type   # nothing to type", "play.txt:1: type needs some text"},
        BadScript{"1 focuslost now", "play.txt:1: focuslost takes nothing after it"}));

TEST(InputScriptTest, ParsesTheKeyboardAndGamepadCommandsOfThePanels) {
    // Key and pad button names are folded to lower case, but typed text keeps its case.
    const std::vector<InputCommand> cmds = ParseInputScript(
        "1 key tab\n1 key BackTab\n1 key backspace\n1 key minus\n2 pad A\n2 pad start\n"
        "3 pad stick -0.8 0.75\n4 type Ada  Lovelace \n5 focuslost\n",
        "play.txt");
    ASSERT_EQ(cmds.size(), 9u);
    EXPECT_EQ(cmds[0].key, "tab");
    EXPECT_EQ(cmds[1].key, "backtab");
    EXPECT_EQ(cmds[2].key, "backspace");
    EXPECT_EQ(cmds[3].key, "minus");
    EXPECT_EQ(cmds[4].kind, Kind::Pad);
    // Pad buttons share the key field with keyboard keys, so the kind has to be read to tell them
    // apart.
    EXPECT_EQ(cmds[4].key, "a");
    EXPECT_EQ(cmds[5].key, "start");
    EXPECT_EQ(cmds[6].kind, Kind::Stick);
    // The stick's position travels in the same field as the start of a drag.
    EXPECT_EQ(cmds[6].from, Vector2(-0.8f, 0.75f));
    EXPECT_EQ(cmds[7].kind, Kind::Type);
    EXPECT_EQ(cmds[7].target, "Ada  Lovelace") << "inner spaces are the text's";
    // The space that ended the line is gone, while the two between the words remain.
    EXPECT_EQ(cmds[8].kind, Kind::FocusLost);
}

TEST(InputScriptEchoTest, LongWordsAreCutAndLongLinesRefused) {
    // A quoted word is cut after 80 bytes and marked with three dots, so that a damaged file
    // cannot flood the message.
    const std::string cut = ErrorOf("1 " + std::string(200, 'y'));
    EXPECT_EQ(cut, "play.txt:1: unknown command '" + std::string(80, 'y') + "...'");
    const std::string time = ErrorOf(std::string(300, '9') + "x quit");
    EXPECT_EQ(time, "play.txt:1: bad time '" + std::string(80, '9') + "...'");
    // A UTF-8 character is never cut in half.
    std::string accents;
    for (int i = 0; i < 60; ++i) accents += "\xc3\xa9";
    // The limit counts bytes, not characters: 60 two-byte characters make 120 bytes, and the 80
    // that are kept hold 40 of them.
    EXPECT_EQ(ErrorOf("1 " + accents), "play.txt:1: unknown command '" + accents.substr(0, 80) + "...'");
    // The prefix "2 click " adds 8 bytes to a name that already fills the limit, so the line is
    // too long.
    EXPECT_EQ(ErrorOf("1 key w\n2 click " + std::string(kMaxLineBytes, 'b') + "\n"),
              "play.txt:2: line longer than 4096 characters");
    // Here the same 8 bytes are taken off the name, which makes the line exactly as long as the
    // limit, and that is still accepted.
    EXPECT_EQ(ErrorOf("1 click " + std::string(kMaxLineBytes - 8, 'b')).find("line longer"), std::string::npos);
}

class InputScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("shunt-inputscript-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that ended before its TearDown may have left under the same
        // name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(InputScriptFileTest, LoadsFileAndNamesItInErrors) {
    const auto good = dir_ / "play.txt";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load reads it.
    std::ofstream(good) << "1 key up\n2 click start\n";
    const auto cmds = LoadInputScript(good);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].key, "up");
    EXPECT_EQ(cmds[1].target, "start");

    const auto bad = dir_ / "bad.txt";
    std::ofstream(bad) << "1 key up\n2 jump\n";
    try {
        LoadInputScript(bad);
        // Reached only if nothing was thrown; without it a load that wrongly succeeds would pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const InputScriptError& e) {
        // Loading uses the full path as the source name, where the string tests pass a name of
        // their own.
        EXPECT_EQ(std::string(e.what()), bad.string() + ":2: unknown command 'jump'");
    }
}

TEST_F(InputScriptFileTest, MissingFileOrDirectoryCannotBeRead) {
    // The folder itself stands in for something that exists but cannot be read as a file; it gets
    // the same message as a missing one.
    for (const auto& path : {dir_ / "missing.txt", dir_}) {
        try {
            LoadInputScript(path);
            // Records the failure and lets the loop go on to the next path, where FAIL would leave
            // the test.
            ADD_FAILURE() << "no error for " << path;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(std::string(e.what()), path.string() + ": cannot read");
        }
    }
}

// A device or a pipe may never end, and a huge file is never a script: refused before reading.
TEST_F(InputScriptFileTest, DevicesPipesAndHugeFilesAreRefused) {
    const auto fifo = dir_ / "pipe";
    // Nothing ever writes to this pipe, so a plain open for reading would block and hang the test;
    // the type has to be checked before that.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = dir_ / "huge.txt";
    std::ofstream(huge) << "1 key w\n";
    // Grows the file to one byte over the limit without writing the contents out.
    std::filesystem::resize_file(huge, kMaxScriptBytes + 1);
    const auto justRight = dir_ / "big.txt";
    {
        // The inner block closes the stream, so all lines are on disk before the load.
        std::ofstream out(justRight);
        const std::string line = "1 key w\n";
        // Adds whole 8-byte lines as long as they fit, which fills the file to the limit.
        for (std::size_t n = 0; n + line.size() <= kMaxScriptBytes; n += line.size()) out << line;
    }
    // A file of exactly the allowed size is read in full, one command per 8 bytes: with 4 MiB that
    // makes 524288.
    EXPECT_EQ(LoadInputScript(justRight).size(), kMaxScriptBytes / 8);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {fifo, fifo.string() + ": not a regular file"},
        {huge, huge.string() + ": larger than 4 MiB"},
    };
    for (const auto& [path, message] : cases) {
        try {
            LoadInputScript(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
