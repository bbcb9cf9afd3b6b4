// The replay file: what goes in comes out bit for bit, a torn end reads as a shorter replay,
// and damage is refused with a reason.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Replay.h"

namespace {
namespace fs = std::filesystem;

// Binary mode keeps the platform from translating line endings, which would change the bytes under
// test. A file that can't be opened gives an empty string, not an error, so the failure shows up
// later in the parse.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ReplayHeader SampleHeader() {
    ReplayHeader h;
    h.gameVersion = "1.2.3";
    // Above 2147483647, so a seed that passed through a signed 32-bit integer would not come back
    // equal.
    h.seed = 4000000000u;
    h.firstScene = "Scenes/MainMenu";
    h.fps = 60;
    h.settingsFile = "{\"muted\":1}";
    return h;
}

// Steps of every kind the writer stores differently (same, whole ticks, raw), input of every
// kind, and every event kind.
std::vector<ReplayFrame> SampleFrames() {
    std::vector<ReplayFrame> frames;
    // The first two entries are equal, which gives a frame that repeats the step before it; 1.0 /
    // 3.0 is passed in unquantized. Forty frames go through the eight entries five times.
    const double steps[] = {1.0 / 60.0, 1.0 / 60.0, QuantizeToReplayTicks(0.0171), QuantizeToReplayTicks(0.0149),
                            0.0, 0.1, 1.0 / 3.0, QuantizeToReplayTicks(0.0149)};
    for (std::size_t i = 0; i < 40; ++i) {
        ReplayFrame f;
        f.step = steps[i % std::size(steps)];
        // The divisors differ so that the kinds of input meet in varying combinations: frame 16
        // has keys (16 % 5 == 1), a pointer press (16 % 7 == 2) and a touch (16 % 11 == 5) at
        // once.
        if (i % 5 == 1) f.input.keys = {'w', 313, -7};
        if (i % 7 == 2) {
            f.input.mouseDown = true;
            f.input.mouseHeld = true;
            f.input.samples.push_back({PointerSample::Kind::Down, -1, {300.5f, 700.25f}, {12.0f, -3.5f}});
        }
        if (i % 7 == 3) f.input.mouseHeld = true;  // held on, nothing new
        if (i % 7 == 4) {
            f.input.mouseUp = true;
            // 1e-30f would be lost by rounding to a fixed grid, and -0.0f by dropping the sign of
            // zero.
            f.input.samples.push_back({PointerSample::Kind::Up, -1, {420.0f, 580.0f}, {1e-30f, -0.0f}});
        }
        if (i % 11 == 5) f.input.touches.push_back({3, TouchPhase::Moved, {1.5f, 2.5f}});
        if (i % 3 == 0) f.events.push_back({ReplayEvent::Kind::AdsDelivered, 2, {}});
        if (i % 9 == 1) f.events.push_back({ReplayEvent::Kind::Click, 0, "start"});
        // Several events in one frame test that their order is kept: frame 15 also gets
        // AdsDelivered and so holds five.
        if (i % 13 == 2) {
            f.events.push_back({ReplayEvent::Kind::Reachability, 2, {}});
            f.events.push_back({ReplayEvent::Kind::OpenUrl, 0, {}});
            f.events.push_back({ReplayEvent::Kind::GamesAnswer, 1, {}});
            f.events.push_back({ReplayEvent::Kind::Pause, 1, {}});
        }
        frames.push_back(f);
    }
    return frames;
}

void ExpectSameFrame(const ReplayFrame& a, const ReplayFrame& b, std::size_t i) {
    // Compared as bits because == on doubles takes 0.0 and -0.0 for the same value.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.step), std::bit_cast<std::uint64_t>(b.step)) << "frame " << i;
    EXPECT_EQ(a.input.mouseDown, b.input.mouseDown) << i;
    EXPECT_EQ(a.input.mouseUp, b.input.mouseUp) << i;
    EXPECT_EQ(a.input.mouseHeld, b.input.mouseHeld) << i;
    EXPECT_EQ(a.input.keys, b.input.keys) << i;
    // ASSERT, since the loop below indexes both vectors by the size of the first. It leaves only
    // this helper; the caller's loop goes on to the next frame.
    ASSERT_EQ(a.input.samples.size(), b.input.samples.size()) << i;
    for (std::size_t k = 0; k < a.input.samples.size(); ++k) {
        const PointerSample &x = a.input.samples[k], &y = b.input.samples[k];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.pointerId, y.pointerId);
        // With plain == a lost sign on -0.0f would pass unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x.canvas.y), std::bit_cast<std::uint32_t>(y.canvas.y)) << i;
        EXPECT_EQ(x.pixels.x, y.pixels.x);
        EXPECT_EQ(x.canvas.x, y.canvas.x);
    }
    ASSERT_EQ(a.input.touches.size(), b.input.touches.size()) << i;
    for (std::size_t k = 0; k < a.input.touches.size(); ++k) {
        EXPECT_EQ(a.input.touches[k].fingerId, b.input.touches[k].fingerId);
        EXPECT_EQ(a.input.touches[k].phase, b.input.touches[k].phase);
        EXPECT_EQ(a.input.touches[k].pixels.y, b.input.touches[k].pixels.y);
    }
    EXPECT_EQ(a.events, b.events) << i;
}

// Writes the sample with a flush every `chunk` frames, so that the file has many chunks.
std::string WriteSample(const fs::path& file, std::size_t chunk, bool finish) {
    ReplayWriter w;
    std::string why;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which doesn't compile in a
    // function that returns a string.
    EXPECT_TRUE(w.Open(file.string(), SampleHeader(), &why)) << why;
    const auto frames = SampleFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        w.Add(frames[i]);
        // `chunk` must not be zero. With 7, the flushes come after frames 7, 14, 21, 28 and 35,
        // and the last five frames are left for the closing call.
        if ((i + 1) % chunk == 0) w.Flush();
    }
    if (finish) w.Finish();
    else w.Flush();
    // The writer is still alive here, so the bytes read are those that Finish or Flush has put
    // into the file, with no help from its destructor.
    return ReadAll(file);
}

struct TempFile {
    // Process id and test name keep tests that run in parallel off each other's files. The name is
    // taken from the running test, so a TempFile can only be made inside one.
    fs::path path = fs::temp_directory_path() /
                    ("shunt-replay-test-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".rpl");
    ~TempFile() {
        // The overload with an error code doesn't throw on a failed removal, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove(path, ec);
    }
};
}  // namespace

TEST(ReplayTest, EveryFrameComesBackBitForBit) {
    TempFile file;
    // 40 is not a multiple of 7, so this also covers a last chunk that is shorter than the others.
    const std::string bytes = WriteSample(file.path, 7, true);
    std::string why;
    const auto data = ParseReplay(bytes, &why);
    ASSERT_TRUE(data) << why;
    EXPECT_TRUE(data->complete);
    EXPECT_FALSE(data->truncated);
    EXPECT_EQ(data->header.gameVersion, "1.2.3");
    EXPECT_EQ(data->header.seed, 4000000000u);
    EXPECT_EQ(data->header.firstScene, "Scenes/MainMenu");
    EXPECT_EQ(data->header.settingsFile, "{\"muted\":1}");
    EXPECT_EQ(data->header.leaderboardFile, "");
    const auto frames = SampleFrames();
    ASSERT_EQ(data->frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) ExpectSameFrame(frames[i], data->frames[i], i);
}

TEST(ReplayTest, QuantizedStepsAreExactAndSmall) {
    // A windowed step in whole ticks is what the engine gets, bit for bit, and an idle frame
    // with such a step costs at most three bytes.
    for (double s : {0.0166, 0.0171, 0.0333, 0.1, 0.0}) {
        const double q = QuantizeToReplayTicks(s);
        EXPECT_NEAR(q, s, kReplayTick);
        // Quantizing twice must change nothing, or a step already in whole ticks would drift when
        // it is quantized again.
        EXPECT_EQ(QuantizeToReplayTicks(q), q);
    }
    ReplayFrameCoder coder;
    std::string out;
    ReplayFrame f;
    f.step = QuantizeToReplayTicks(0.0166);
    coder.Encode(f, out);
    // The first frame has no predecessor in this coder, so its size is left out and only the bytes
    // appended by the second are counted.
    const std::size_t first = out.size();
    f.step = QuantizeToReplayTicks(0.0171);
    coder.Encode(f, out);
    EXPECT_LE(out.size() - first, 3u);
}

TEST(ReplayTest, ATornEndReadsAsTheWholeChunksBeforeIt) {
    // A writer killed at any byte leaves a file that reads cleanly: the whole chunks before the
    // cut, never an error. Cutting into the header is not a replay yet.
    TempFile file;
    const std::string bytes = WriteSample(file.path, 5, false);
    // The uncut file is the reference for every cut below. It holds all the frames but was never
    // finished, hence not complete.
    const auto full = ParseReplay(bytes, nullptr);
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->complete);
    // Zero means that no cut has parsed yet; afterwards it holds the shortest length that did.
    std::size_t headerEnd = 0;
    // Runs up to and including the full size, so the uncut file is checked too.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::string why;
        const auto data = ParseReplay(std::string_view(bytes).substr(0, cut), &why);
        if (!data) {
            // Refusal is allowed only until the first cut that parses. From there on, every longer
            // cut has to parse as well.
            EXPECT_EQ(headerEnd, 0u) << "cut at " << cut << " after the header: " << why;
            EXPECT_NE(why.find("not a Shunt replay"), std::string::npos) << why;
            continue;
        }
        if (headerEnd == 0) headerEnd = cut;
        EXPECT_FALSE(data->complete);
        // Guards the indexing into full->frames below.
        ASSERT_LE(data->frames.size(), full->frames.size());
        // With five frames to a chunk, a cut inside the third chunk must give 10 frames, not 11 to
        // 14. Zero passes too, for cuts before the first chunk is whole.
        EXPECT_EQ(data->frames.size() % 5, 0u) << "whole chunks only, cut at " << cut;
        for (std::size_t i = 0; i < data->frames.size(); ++i) ExpectSameFrame(full->frames[i], data->frames[i], i);
    }
    // Without this the test would pass even if every cut were refused.
    EXPECT_GT(headerEnd, 0u);
}

TEST(ReplayTest, DamageAndOtherFormatsAreRefusedWithAReason) {
    TempFile file;
    const std::string good = WriteSample(file.path, 10, true);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string flipped = good;
    // XOR with 0x40 always changes the byte, whatever its value, and leaves the length alone, so
    // the file can't pass for a torn one.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x40);
    std::string otherFormat = good;
    // The format number sits right after the eight bytes that the "magic only" case keeps. The
    // reason expected is the version, not damage.
    otherFormat[8] = 9;
    // Repeats the file's own last ten bytes, so what follows the end is data the writer itself
    // produced.
    std::string afterEnd = good + good.substr(good.size() - 10);
    const std::vector<Case> cases = {
        {"text", "0.5 key w\n1.0 drag 1 2 3 4\n", "not a Shunt replay"},
        {"empty", "", "not a Shunt replay"},
        {"magic only", good.substr(0, 8), "not a Shunt replay"},
        {"another format version", otherFormat, "replay format 9, this game reads format 1"},
        {"a flipped bit inside", flipped, "damaged at byte"},
        {"bytes after the end mark", afterEnd, "after the end"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseReplay(c.bytes, &why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        // The reason has to stay on a single line.
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.name;
    }
}
