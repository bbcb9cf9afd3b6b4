#pragma once
// Replays: every value that entered the engine from outside, frame by frame, so that a run can
// be played again exactly (docs/REPLAY.md has the file layout and why it is shaped so).
//
// The writer appends whole chunks (a length, a checksum, the frames since the last chunk), so
// a killed writer leaves a file that reads cleanly up to its last whole chunk. The reader
// never trusts the file: every count and length is checked against what is left.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputState.h"

inline constexpr char kReplayMagic[8] = {'S', 'H', 'U', 'N', 'T', 'R', 'P', 'L'};
inline constexpr std::uint16_t kReplayFormatVersion = 1;

struct ReplayHeader {
    std::string gameVersion;
    std::uint32_t seed = 0;
    std::string firstScene;
    int fps = 60;
    // What the data folder held when the run began (empty: no such file).
    std::string settingsFile;
    std::string leaderboardFile;
};

// One value from outside, in the order it came.
struct ReplayEvent {
    enum class Kind : std::uint8_t {
        Click = 1,         // a button clicked between frames (input script, built-in player); text = its name
        Reachability = 2,  // what the network answered; value 0..2
        OpenUrl = 3,       // whether a link was handed to the browser; value 0/1
        GamesAnswer = 4,   // a games-service completion: success 0/1
        AdsDelivered = 5,  // how many ad notifications were delivered after the frame; value
        Pause = 6,         // the window paused (1) or went on (0) before this frame
        GamesReady = 7,    // how many network answers a games service took in after the frame; value
    };
    Kind kind = Kind::Click;
    std::int64_t value = 0;
    std::string text;
    bool operator==(const ReplayEvent&) const = default;
};

struct ReplayInput {
    bool mouseDown = false, mouseUp = false, mouseHeld = false;
    std::vector<int> keys;
    std::vector<Touch> touches;
    std::vector<PointerSample> samples;

    static ReplayInput From(const InputState& input);
    // The same in place, keeping the lists' room: a recorder fills one every frame.
    void Fill(const InputState& input);
    void ApplyTo(InputState& input) const;
    bool Idle(bool heldBefore) const {
        return !mouseDown && !mouseUp && mouseHeld == heldBefore && keys.empty() && touches.empty() && samples.empty();
    }
};

struct ReplayFrame {
    double step = 0.0;  // the frame time the engine used, bit for bit
    ReplayInput input;
    std::vector<ReplayEvent> events;
};

// How a frame's time is stored: the desktop loop measures its steps in whole ticks of 2^-20 s
// so that they take two bytes (as a change from the previous tick count) instead of eight.
inline constexpr double kReplayTick = 1.0 / 1048576.0;
double QuantizeToReplayTicks(double seconds);

struct ReplayData {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    bool complete = false;   // the run ended and said so (false: killed, or cut short)
    bool truncated = false;  // bytes after the last whole chunk were dropped
    // Where the last whole chunk ends, and the tick count there: what a writer that goes on
    // with this replay (a resumed game) needs.
    std::size_t validBytes = 0;
    std::int64_t lastTicks = 0;
};

// Reads a whole replay; nullopt with one line in `error` (naming neither the file nor the
// program: the caller adds them) when it is not a replay, from another format version, or
// damaged before its end. A version mismatch of the game itself is for the caller to judge.
std::optional<ReplayData> ParseReplay(std::string_view bytes, std::string* error);

// Frame encoding: each frame is stored as a change from the one before.
struct ReplayFrameCoder {
    double lastStep = 0.0;
    std::int64_t lastTicks = 0;
    bool lastHeld = false;
    void Encode(const ReplayFrame& frame, std::string& out);
};

// The whole replay as one chunk, the way the writer would have written it.
std::string EncodeReplay(const ReplayData& data);

class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Creates (or replaces) the file and writes the header; false with a reason.
    bool Open(const std::string& path, const ReplayHeader& header, std::string* why);
    // Goes on with a replay that was cut short (read as `data`): a torn end is cut off, the
    // next frames follow the last whole one.
    bool Append(const std::string& path, const ReplayData& data, std::string* why);
    bool IsOpen() const { return file_ != nullptr; }
    void Add(const ReplayFrame& frame);
    // Writes the frames gathered so far as one chunk and makes it durable.
    void Flush();
    // The end mark, then closes: a replay without it was cut short.
    void Finish();
    std::size_t BytesWritten() const { return written_; }

private:
    std::FILE* file_ = nullptr;
    std::string pending_;
    std::string chunk_;  // the chunk being written, its room kept
    ReplayFrameCoder coder_;
    std::size_t written_ = 0;
    std::int64_t lastFlush_ = 0;  // steady clock, ns, of the last fsync
    double pendingSeconds_ = 0.0;
    bool finishing_ = false;
};

