/*
 * Checks a trace writer that puts one JSON object per line into a file, by comparing the complete
 * bytes of that file with the expected text. Lines start with the frame, the time and the event
 * name, followed by the caller's fields. A trace has to be opened before it is written to, and
 * flushed, closed or destroyed before the tests read the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Trace.h"

namespace {

// Gives each test its own folder, named after the process and the test, with the trace file
// directly inside it.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parameterised names hold a '/', which would nest the folder.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() /
               ("shunt-trace-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        // The folder must exist before Open, which does not create missing parents; the
        // uncreatable path test relies on that.
        std::filesystem::create_directories(dir_);
        path_ = dir_ / "trace.jsonl";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads what is on disk at this moment, so lines the trace may still be buffering need a Flush
    // or Close first.
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // ASSERT_TRUE needs a function returning void and leaves just this helper when it fails; the
    // calling test carries on.
    void OpenOrFail(Trace& trace) {
        std::string error;
        ASSERT_TRUE(trace.Open(path_, &error)) << error;
    }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

TEST_F(TraceTest, WritesOneLinePerCallWithFieldsInInsertionOrder) {
    Trace trace;
    OpenOrFail(trace);
    ASSERT_TRUE(trace.IsOpen());
    trace.Write(0, 0.0, "scene", {{"path", "scenes/game.json"}});
    // Not alphabetical: the order given must survive.
    trace.Write(12, 0.2, "swipe", {{"dir", "TOP_LEFT"}, {"result", "moved"}, {"count", 2}});
    trace.Write(13, 0.25, "decision");
    const std::array<std::array<int, 2>, 1> pushed{{{4, 5}}};
    // The span merely points at the array, so the array has to live until Write returns.
    trace.Write(14, 0.5, "move", {{"to", 7}, {"from", 3}, {"pushed", std::span<const std::array<int, 2>>(pushed)}});
    trace.Close();
    EXPECT_FALSE(trace.IsOpen());

    EXPECT_EQ(Contents(),
              "{\"f\":0,\"t\":0.0,\"ev\":\"scene\",\"path\":\"scenes/game.json\"}\n"
              "{\"f\":12,\"t\":0.2,\"ev\":\"swipe\",\"dir\":\"TOP_LEFT\",\"result\":\"moved\","
              "\"count\":2}\n"
              "{\"f\":13,\"t\":0.25,\"ev\":\"decision\"}\n"
              "{\"f\":14,\"t\":0.5,\"ev\":\"move\",\"to\":7,\"from\":3,\"pushed\":[[4,5]]}\n");
}

TEST_F(TraceTest, FieldsCannotOverwriteFrameTimeOrEvent) {
    Trace trace;
    OpenOrFail(trace);
    // "ev", "f" and "t" are dropped because the line already has them, while "level" between them
    // is kept.
    trace.Write(3, 1.0, "log", {{"ev", "other"}, {"level", "info"}, {"f", 99}, {"t", 5}});
    trace.Close();
    EXPECT_EQ(Contents(), "{\"f\":3,\"t\":1.0,\"ev\":\"log\",\"level\":\"info\"}\n");
}

TEST_F(TraceTest, EachKindOfValueIsWrittenAsJson) {
    Trace trace;
    OpenOrFail(trace);
    const std::vector<int> cells{3, -1, 24};
    const std::array<std::array<int, 2>, 2> pairs{{{1, 2}, {3, 4}}};
    const std::string name = "Block 7(Clone)";
    trace.Write(1, 0.0, "kinds",
                {{"yes", true},
                 {"no", false},
                 {"neg", -42},
                 {"big", std::size_t{18446744073709551615u}},
                 {"half", 0.5},
                 {"whole", 2.0},
                 {"tiny", 1e-7},
                 {"name", name},
                 {"view", std::string_view("a\"b\\c\n\t\x01")},
                 {"cells", cells},
                 {"none", std::vector<int>{}},
                 {"pairs", std::span<const std::array<int, 2>>(pairs)}});
    trace.Close();
    EXPECT_EQ(Contents(),
              "{\"f\":1,\"t\":0.0,\"ev\":\"kinds\",\"yes\":true,\"no\":false,\"neg\":-42,"
              "\"big\":18446744073709551615,\"half\":0.5,\"whole\":2.0,\"tiny\":1e-07,\"name\":\"Block 7(Clone)\","
              "\"view\":\"a\\\"b\\\\c\\n\\t\\u0001\",\"cells\":[3,-1,24],\"none\":[],\"pairs\":[[1,2],[3,4]]}\n");
}

TEST_F(TraceTest, ANameGivenTwiceKeepsItsFirstPlaceAndItsLastValue) {
    Trace trace;
    OpenOrFail(trace);
    trace.Write(1, 0.0, "e", {{"a", 1}, {"b", 2}, {"a", 3}});
    trace.Close();
    EXPECT_EQ(Contents(), "{\"f\":1,\"t\":0.0,\"ev\":\"e\",\"a\":3,\"b\":2}\n");
}

struct TimeCase {
    double time;
    const char* text;
};

// Adds step by step, as a running clock does, so that the rounding errors pile up. A single
// multiplication would not reproduce them.
double SumOfSteps(int steps, double step) {
    double t = 0;
    for (int i = 0; i < steps; ++i) t += step;
    return t;
}

class TraceTimeTest : public TraceTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TraceTimeTest, TimeIsWrittenRoundedToMicroseconds) {
    Trace trace;
    OpenOrFail(trace);
    trace.Write(1, GetParam().time, "e");
    trace.Close();
    EXPECT_EQ(Contents(), std::string("{\"f\":1,\"t\":") + GetParam().text + ",\"ev\":\"e\"}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TraceTimeTest,
    ::testing::Values(TimeCase{0.1 + 0.2, "0.3"},                   // 0.30000000000000004 unrounded
                      TimeCase{SumOfSteps(48, 1.0 / 60.0), "0.8"},  // a hair off 0.8 unrounded
                      TimeCase{SumOfSteps(600, 1.0 / 60.0), "10.0"}, TimeCase{1.0, "1.0"},
                      TimeCase{12.3456789, "12.345679"}, TimeCase{0.0000004, "0.0"},
                      TimeCase{-0.0000001, "0.0"},  // never "-0.0"
                      TimeCase{3600.0000015, "3600.000002"}));

TEST_F(TraceTest, FlushCloseAndDestructionAllReachTheFile) {
    {
        Trace trace;
        OpenOrFail(trace);
        trace.Write(1, 0.0, "a");
        trace.Flush();
        // Read while the trace is still open, so it is Flush alone that brought the line to the
        // file.
        EXPECT_EQ(Contents(), "{\"f\":1,\"t\":0.0,\"ev\":\"a\"}\n");
        trace.Write(2, 0.0, "b");
    }  // destroyed without Close
    EXPECT_EQ(Contents(), "{\"f\":1,\"t\":0.0,\"ev\":\"a\"}\n{\"f\":2,\"t\":0.0,\"ev\":\"b\"}\n");
}

TEST_F(TraceTest, ReopeningStartsTheFileAfresh) {
    Trace trace;
    OpenOrFail(trace);
    trace.Write(1, 0.0, "first");
    // Opened again without a Close. The line from the first session must not show up in the new
    // file, even if it was still buffered.
    OpenOrFail(trace);
    trace.Write(2, 0.0, "second");
    trace.Close();
    EXPECT_EQ(Contents(), "{\"f\":2,\"t\":0.0,\"ev\":\"second\"}\n");
}

TEST_F(TraceTest, InvalidUtf8InTextDoesNotLoseTheLine) {
    Trace trace;
    OpenOrFail(trace);
    trace.Write(1, 0.0, "log", {{"text", std::string("bad \xff byte")}});
    // Valid sequences of two, three and four bytes, which must pass through unchanged.
    trace.Write(2, 0.0, "log", {{"text", "fine \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2"}});
    // Cut short, overlong and a surrogate: each a replacement, the text after it kept.
    trace.Write(3, 0.0, "log", {{"text", "cut \xE2\x82 x \xC0\xAF y \xED\xA0\x80 z \xE2"}});
    trace.Close();
    // EF BF BD is the replacement character U+FFFD. There is one per broken sequence, not per
    // byte: the third line's bad runs of 2, 2, 3 and 1 bytes give four replacements.
    EXPECT_EQ(Contents(),
              "{\"f\":1,\"t\":0.0,\"ev\":\"log\",\"text\":\"bad \xEF\xBF\xBD byte\"}\n"
              "{\"f\":2,\"t\":0.0,\"ev\":\"log\",\"text\":\"fine \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2\"}\n"
              "{\"f\":3,\"t\":0.0,\"ev\":\"log\",\"text\":\"cut \xEF\xBF\xBD x \xEF\xBF\xBD y \xEF\xBF\xBD z \xEF\xBF\xBD\"}\n");
}

TEST_F(TraceTest, UncreatablePathFailsWithAMessage) {
    Trace trace;
    // The parent folder is missing, so the file cannot be created, whatever the user's
    // permissions.
    const auto bad = dir_ / "no-such-dir" / "trace.jsonl";
    std::string error;
    EXPECT_FALSE(trace.Open(bad, &error));
    EXPECT_FALSE(trace.IsOpen());
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    // The message has to fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    trace.Write(1, 0.0, "ignored");  // harmless while closed
    EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace
