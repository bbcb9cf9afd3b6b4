/*
 * Turns recorded frames into bytes and back, and keeps a growing replay file readable even when
 * the run is cut off. A magic and a version come first, then chunks of length, checksum and
 * payload: the header in the first, frames in the rest. Encode and DecodeFrame are mirror images
 * that carry the same state from frame to frame (step, tick count, held button), so their field
 * order and state updates must change together. A writer is started with Open or Append, fed
 * through Add and ended with Finish; ParseReplay yields the state that Append resumes from.
 */
#include "platform/Replay.h"

#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {
// Frame flags: the low two bits say how the step is stored, then whether input and events
// follow. 0xFF is the end mark.
constexpr std::uint8_t kStepSame = 0, kStepTicks = 1, kStepRaw = 2, kStepMask = 3;
constexpr std::uint8_t kHasInput = 4, kHasEvents = 8;
// A frame's flags byte is at most 15, so the end mark cannot be mistaken for one. DecodeFrame
// still has to test for it before it refuses unknown bits.
constexpr std::uint8_t kEndMark = 0xFF;
constexpr std::uint8_t kKnownFlags = kStepMask | kHasInput | kHasEvents;

// Sanity limits: far above anything a frame holds, far below what would exhaust memory.
constexpr std::uint64_t kMaxChunk = 16u << 20;
// Applies separately to each list of a frame: keys, touches, samples and events.
constexpr std::uint64_t kMaxItems = 4096;
constexpr std::uint64_t kMaxText = 1u << 20;

// The common reflected CRC-32, done a byte at a time with a table that is built on the first call
// and kept.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight single-bit steps in advance for each possible byte, so that the loop over the
            // data needs one lookup per byte.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; from zero they would leave the
    // checksum at zero.
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Seven bits per byte, lowest first, with the high bit set while more follow. 300 becomes AC 02:
// 300 & 0x7F is 0x2C, marked to 0xAC, and 300 >> 7 is 2. Zero takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Without this, -1 would be a varint of ten bytes.
void PutSigned(std::string& out, std::int64_t v) {
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
// Low byte first whatever the machine's own byte order, so 0x0102 in two bytes is 02 01.
// Cursor::Fixed reads it the same way.
void PutFixed(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}
// Stores the bit pattern, not a rounded decimal, so that a position comes back exactly.
void PutFloat(std::string& out, float f) { PutFixed(out, std::bit_cast<std::uint32_t>(f), 4); }

// Reads from a span; any overrun or nonsense sets `bad` and yields zeros from then on.
struct Cursor {
    // A view only: the bytes must outlive the cursor. `at` never passes the end, which keeps Left
    // from wrapping below zero.
    std::string_view in;
    std::size_t at = 0;
    // Once set it stays set, so a caller may read several fields in a row and test it once at the
    // end.
    bool bad = false;

    bool AtEnd() const { return at >= in.size(); }
    std::size_t Left() const { return in.size() - at; }
    std::uint8_t Byte() {
        if (bad || at >= in.size()) {
            bad = true;
            return 0;
        }
        return static_cast<std::uint8_t>(in[at++]);
    }
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        // Ten bytes carry 64 bits. If the tenth still says that more follow, the loop runs out and
        // the value is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = Byte();
            if (bad) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    std::int64_t Signed() {
        const std::uint64_t u = Varint();
        // Undoes PutSigned: the low bit picks a mask of all zeros or all ones. 3 gives 1 ^ -1,
        // which is -2.
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }
    std::uint64_t Fixed(int bytes) {
        if (bad || Left() < static_cast<std::size_t>(bytes)) {
            bad = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[at++])) << (8 * i);
        return v;
    }
    // Reads a length or an item count. Every item takes at least one byte, so a count above the
    // bytes left must be wrong, and it is refused before a loop or an allocation relies on it.
    std::uint64_t Count(std::uint64_t limit) {
        const std::uint64_t n = Varint();
        if (n > limit || n > Left()) bad = true;
        return bad ? 0 : n;
    }
    // Count has already held n to the bytes left, so the move forward stays within the span; on
    // bad input n is 0 and the text is empty.
    std::string Text() {
        const std::uint64_t n = Count(kMaxText);
        std::string s(in.substr(at, n));
        at += n;
        return s;
    }
    float Float() { return std::bit_cast<float>(static_cast<std::uint32_t>(Fixed(4))); }
};

// Reads one frame or the end mark. The last* values are the caller's and run on across chunks,
// since a chunk's first frame is stored as a change from the last frame of the chunk before. False
// means damage, and the parse is then given up, so half-updated state is not used again.
bool DecodeFrame(Cursor& c, ReplayFrame& frame, double& lastStep, std::int64_t& lastTicks, bool& lastHeld, bool& end) {
    const std::uint8_t flags = c.Byte();
    if (c.bad) return false;
    if (flags == kEndMark) {
        end = true;
        return true;
    }
    if ((flags & ~kKnownFlags) != 0) return false;
    switch (flags & kStepMask) {
        case kStepSame: frame.step = lastStep; break;
        case kStepTicks:
        {
            // Ticks stay within an hour's step; a wild change is damage, not an overflow.
            const std::int64_t change = c.Signed();
            // lastTicks is at most 3600 * 1048576 (about 3.8e9) here, because the range check
            // below ends the parse otherwise. Adding a change of up to 2^40 therefore cannot
            // overflow 64 bits.
            if (change > (std::int64_t{1} << 40) || change < -(std::int64_t{1} << 40)) return false;
            lastTicks += change;
        }
            frame.step = static_cast<double>(lastTicks) * kReplayTick;
            break;
        case kStepRaw: frame.step = std::bit_cast<double>(c.Fixed(8)); break;
        default: return false;
    }
    // Written as a negated comparison because each comparison with NaN is false.
    if (!(frame.step >= 0.0) || frame.step > 3600.0) return false;  // also refuses NaN
    lastStep = frame.step;
    frame.input = ReplayInput{};
    // A frame without stored input may still have the button held: Encode leaves input out when
    // nothing but an unchanged hold is there.
    frame.input.mouseHeld = lastHeld;
    if (flags & kHasInput) {
        ReplayInput& in = frame.input;
        const std::uint8_t mouse = c.Byte();
        if (mouse > 7) return false;
        in.mouseDown = mouse & 1;
        in.mouseUp = mouse & 2;
        in.mouseHeld = mouse & 4;
        // If the data runs out inside a list, the reads give zeros for the remaining turns, which
        // Count has bounded, and the final test of `bad` rejects the frame.
        for (std::uint64_t n = c.Count(kMaxItems); n > 0; --n) in.keys.push_back(static_cast<int>(c.Signed()));
        for (std::uint64_t n = c.Count(kMaxItems); n > 0; --n) {
            Touch t;
            t.fingerId = static_cast<int>(c.Signed());
            const std::uint8_t phase = c.Byte();
            if (phase > static_cast<std::uint8_t>(TouchPhase::Canceled)) return false;
            t.phase = static_cast<TouchPhase>(phase);
            t.pixels.x = c.Float();
            t.pixels.y = c.Float();
            in.touches.push_back(t);
        }
        for (std::uint64_t n = c.Count(kMaxItems); n > 0; --n) {
            PointerSample s;
            const std::uint8_t kind = c.Byte();
            if (kind > static_cast<std::uint8_t>(PointerSample::Kind::Up)) return false;
            s.kind = static_cast<PointerSample::Kind>(kind);
            s.pointerId = static_cast<int>(c.Signed());
            s.pixels.x = c.Float();
            s.pixels.y = c.Float();
            s.canvas.x = c.Float();
            s.canvas.y = c.Float();
            in.samples.push_back(s);
        }
        lastHeld = in.mouseHeld;
    }
    frame.events.clear();
    if (flags & kHasEvents) {
        for (std::uint64_t n = c.Count(kMaxItems); n > 0; --n) {
            ReplayEvent e;
            const std::uint8_t kind = c.Byte();
            // The kinds are numbered from 1, so the zero that an exhausted cursor returns is
            // refused as well.
            if (kind < 1 || kind > 7) return false;
            e.kind = static_cast<ReplayEvent::Kind>(kind);
            if (e.kind == ReplayEvent::Kind::Click)
                e.text = c.Text();
            else
                e.value = c.Signed();
            frame.events.push_back(std::move(e));
        }
    }
    return !c.bad;
}

// The checksum covers the payload alone. A payload of 200 bytes takes 206: two for the length,
// four for the checksum, then the data.
void AppendChunk(std::string& out, std::string_view payload) {
    PutVarint(out, payload.size());
    PutFixed(out, Crc32(payload), 4);
    out.append(payload);
}

std::string ChunkBytes(std::string_view payload) {
    std::string out;
    AppendChunk(out, payload);
    return out;
}

// The magic and the version stand outside the checksummed chunk, at fixed places, so that
// ParseReplay can name a foreign format before it relies on any later layout. The fields must be
// in the order in which ParseReplay reads them.
std::string HeaderBytes(const ReplayHeader& header) {
    // The magic has no closing zero, so its length must be given.
    std::string head(kReplayMagic, sizeof kReplayMagic);
    PutFixed(head, kReplayFormatVersion, 2);
    std::string payload;
    PutText(payload, header.gameVersion);
    PutVarint(payload, header.seed);
    PutText(payload, header.firstScene);
    PutVarint(payload, static_cast<std::uint64_t>(header.fps));
    PutText(payload, header.settingsFile);
    PutText(payload, header.leaderboardFile);
    return head + ChunkBytes(payload);
}

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

ReplayInput ReplayInput::From(const InputState& input) {
    ReplayInput r;
    r.Fill(input);
    return r;
}

void ReplayInput::Fill(const InputState& input) {
    mouseDown = input.GetMouseButtonDown();
    mouseUp = input.GetMouseButtonUp();
    mouseHeld = input.GetMouseButton();
    // Assigning over the old lists keeps their capacity, and replaces whatever the previous frame
    // left there.
    keys.assign(input.KeysDown().begin(), input.KeysDown().end());
    touches.clear();
    for (int i = 0; i < input.touchCount(); ++i) touches.push_back(input.GetTouch(i));
    samples.assign(input.PointerSamples().begin(), input.PointerSamples().end());
}

void ReplayInput::ApplyTo(InputState& input) const {
    input.Restore(mouseDown, mouseUp, mouseHeld, keys, touches, samples);
}

// Rounds to the nearest tick: 1/60 s is 17476.27 ticks and becomes 17476. Scaling by a power of
// two adds no rounding here, so Encode then finds a whole number and can use the short form.
double QuantizeToReplayTicks(double seconds) {
    return std::round(seconds / kReplayTick) * kReplayTick;
}

// Appends one frame to `out` and moves the coder on. Frames must be encoded in play order and each
// once, since the decoder rebuilds the same state from them.
void ReplayFrameCoder::Encode(const ReplayFrame& frame, std::string& out) {
    std::uint8_t flags = 0;
    // The flags byte goes first and is known last: the body is written after a placeholder,
    // straight into `out`, which keeps its room from frame to frame.
    const std::size_t flagsAt = out.size();
    out += '\0';
    std::string& body = out;
    const double scaled = frame.step / kReplayTick;
    // lastTicks is left alone here and in the raw case, just as in DecodeFrame. With steps of
    // 17476 ticks, then a raw one, then 17480, the last is still stored as a change of 4.
    if (std::bit_cast<std::uint64_t>(frame.step) == std::bit_cast<std::uint64_t>(lastStep)) {
        flags |= kStepSame;
    } else if (scaled == std::floor(scaled) && scaled >= 0.0 && scaled < 1e12) {
        flags |= kStepTicks;
        const auto ticks = static_cast<std::int64_t>(scaled);
        // From 17476 to 17480 ticks the change 4 is written as the single byte 8; with the flags
        // byte the step costs two bytes.
        PutSigned(body, ticks - lastTicks);
        lastTicks = ticks;
    } else {
        flags |= kStepRaw;
        PutFixed(body, std::bit_cast<std::uint64_t>(frame.step), 8);
    }
    lastStep = frame.step;
    const ReplayInput& in = frame.input;
    if (!in.Idle(lastHeld)) {
        flags |= kHasInput;
        body += static_cast<char>((in.mouseDown ? 1 : 0) | (in.mouseUp ? 2 : 0) | (in.mouseHeld ? 4 : 0));
        PutVarint(body, in.keys.size());
        for (int k : in.keys) PutSigned(body, k);
        PutVarint(body, in.touches.size());
        for (const Touch& t : in.touches) {
            PutSigned(body, t.fingerId);
            body += static_cast<char>(t.phase);
            PutFloat(body, t.pixels.x);
            PutFloat(body, t.pixels.y);
        }
        PutVarint(body, in.samples.size());
        for (const PointerSample& s : in.samples) {
            body += static_cast<char>(s.kind);
            PutSigned(body, s.pointerId);
            PutFloat(body, s.pixels.x);
            PutFloat(body, s.pixels.y);
            PutFloat(body, s.canvas.x);
            PutFloat(body, s.canvas.y);
        }
        lastHeld = in.mouseHeld;
    }
    if (!frame.events.empty()) {
        flags |= kHasEvents;
        PutVarint(body, frame.events.size());
        for (const ReplayEvent& e : frame.events) {
            body += static_cast<char>(e.kind);
            if (e.kind == ReplayEvent::Kind::Click)
                PutText(body, e.text);
            else
                PutSigned(body, e.value);
        }
    }
    // Patched by position, not through a pointer, because `out` may have moved its storage while
    // it grew.
    out[flagsAt] = static_cast<char>(flags);
}

std::optional<ReplayData> ParseReplay(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<ReplayData> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() < sizeof kReplayMagic || std::memcmp(bytes.data(), kReplayMagic, sizeof kReplayMagic) != 0)
        return fail("not a Shunt replay");
    Cursor c{bytes, sizeof kReplayMagic};
    const auto version = static_cast<std::uint16_t>(c.Fixed(2));
    if (c.bad) return fail("not a Shunt replay (cut short in its header)");
    if (version != kReplayFormatVersion)
        return fail("replay format " + std::to_string(version) + ", this game reads format " +
                    std::to_string(kReplayFormatVersion));

    // The header and every chunk: length, checksum, payload.
    auto chunk = [&](std::string_view& payload) -> int {  // 1 whole, 0 torn, -1 damaged
        if (c.AtEnd()) return 0;
        // Works on a copy, so that `c` stays at the start of a torn or damaged chunk. validBytes,
        // `truncated` and the error position depend on that.
        Cursor probe = c;
        const std::uint64_t n = probe.Varint();
        const auto crc = static_cast<std::uint32_t>(probe.Fixed(4));
        if (probe.bad) return 0;
        if (n > kMaxChunk) return -1;
        // A payload that runs past the end is what a killed writer leaves, so it counts as torn
        // and ends the reading quietly. A whole payload with a wrong checksum is damage and fails
        // the parse.
        if (probe.Left() < n) return 0;
        payload = bytes.substr(probe.at, n);
        if (Crc32(payload) != crc) return -1;
        c.at = probe.at + n;
        return 1;
    };

    ReplayData data;
    std::string_view payload;
    if (chunk(payload) != 1) return fail("not a Shunt replay (damaged header)");
    {
        Cursor h{payload};
        data.header.gameVersion = h.Text();
        data.header.seed = static_cast<std::uint32_t>(h.Varint());
        data.header.firstScene = h.Text();
        data.header.fps = static_cast<int>(h.Varint());
        data.header.settingsFile = h.Text();
        data.header.leaderboardFile = h.Text();
        // Leftover bytes are refused too: the fields must fill the payload exactly.
        if (h.bad || !h.AtEnd() || data.header.fps < 1 || data.header.fps > 1000)
            return fail("not a Shunt replay (damaged header)");
    }
    // The same starting values as a new ReplayFrameCoder; the first frame is a change from these.
    double lastStep = 0.0;
    std::int64_t lastTicks = 0;
    bool lastHeld = false;
    data.validBytes = c.at;
    for (;;) {
        const int got = chunk(payload);
        if (got == 0) {
            data.truncated = !c.AtEnd();
            break;
        }
        if (got < 0) return fail("damaged at byte " + std::to_string(c.at) + " (checksum)");
        const std::size_t chunkAt = c.at - payload.size();
        Cursor f{payload};
        while (!f.AtEnd()) {
            ReplayFrame frame;
            bool end = false;
            if (!DecodeFrame(f, frame, lastStep, lastTicks, lastHeld, end))
                return fail("damaged frame " + std::to_string(data.frames.size() + 1) + " at byte " +
                            std::to_string(chunkAt + f.at));
            if (end) {
                // The end mark must be the last byte of its chunk and that chunk the last of the
                // file.
                if (!f.AtEnd() || !c.AtEnd()) return fail("data after the end of the replay");
                data.complete = true;
                return data;
            }
            data.frames.push_back(std::move(frame));
        }
        // Moved on only after every frame of the chunk was decoded, so the offset and the tick
        // count describe the same point.
        data.validBytes = c.at;
        data.lastTicks = lastTicks;
    }
    return data;
}

std::string EncodeReplay(const ReplayData& data) {
    std::string out = HeaderBytes(data.header);
    ReplayFrameCoder coder;
    std::string frames;
    for (const ReplayFrame& f : data.frames) coder.Encode(f, frames);
    if (data.complete) frames += static_cast<char>(kEndMark);
    // With no frames and no end mark only the header is written, not an empty chunk.
    if (!frames.empty()) out += ChunkBytes(frames);
    return out;
}

ReplayWriter::~ReplayWriter() {
    // Cut short (no Finish): what was gathered still goes out, without the end mark.
    if (file_) {
        Flush();
        std::fclose(file_);
    }
}

bool ReplayWriter::Open(const std::string& path, const ReplayHeader& header, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (why) *why = "cannot create replay '" + path + "': " + std::strerror(errno);
        return false;
    }
    file_ = f;
    // A second of frames fits in this room; a chunk then never grows the buffers mid-game.
    pending_.reserve(8192);
    chunk_.reserve(8192);
    const std::string head = HeaderBytes(header);
    std::fwrite(head.data(), 1, head.size(), file_);
    written_ = head.size();
    // Put on disk before the first frame, so that a run killed early still leaves a readable
    // replay.
    std::fflush(file_);
    ::fsync(::fileno(file_));
    lastFlush_ = SteadyNanos();
    coder_ = ReplayFrameCoder{};
    return true;
}

bool ReplayWriter::Append(const std::string& path, const ReplayData& data, std::string* why) {
    if (data.complete) {
        if (why) *why = "replay '" + path + "' has ended: there is nothing to go on with";
        return false;
    }
    std::error_code ec;
    // Must come before the file is opened: "ab" writes at the end, and new chunks behind a torn
    // one could not be read.
    std::filesystem::resize_file(path, data.validBytes, ec);
    std::FILE* f = ec ? nullptr : std::fopen(path.c_str(), "ab");
    if (!f) {
        if (why) *why = "cannot go on with replay '" + path + "': " + (ec ? ec.message() : std::strerror(errno));
        return false;
    }
    pending_.reserve(8192);
    chunk_.reserve(8192);
    file_ = f;
    written_ = data.validBytes;
    coder_ = ReplayFrameCoder{};
    if (!data.frames.empty()) {
        // The coder has to stand where the reader stood after the last whole chunk, or the next
        // frame would be a change from the wrong values. The tick count comes from ParseReplay,
        // since a last frame with a raw step does not reveal it.
        coder_.lastStep = data.frames.back().step;
        coder_.lastHeld = data.frames.back().input.mouseHeld;
    }
    coder_.lastTicks = data.lastTicks;
    lastFlush_ = SteadyNanos();
    return true;
}

void ReplayWriter::Add(const ReplayFrame& frame) {
    if (!file_) return;
    coder_.Encode(frame, pending_);
    pendingSeconds_ += frame.step;
    // A chunk per second of play or of the wall clock, whichever comes first: at most a second
    // is ever lost to a kill, and a fast headless run still has its chunks.
    if (pendingSeconds_ >= 1.0 || SteadyNanos() - lastFlush_ >= 950'000'000) Flush();
}

void ReplayWriter::Flush() {
    if (!file_) return;
    pendingSeconds_ = 0.0;
    // An empty chunk would only add bytes. Finish gets past this because it adds the end mark
    // first.
    if (pending_.empty()) return;
    // Into a buffer kept from chunk to chunk: a second of play costs no heap trip.
    chunk_.clear();
    AppendChunk(chunk_, pending_);
    std::fwrite(chunk_.data(), 1, chunk_.size(), file_);
    written_ += chunk_.size();
    pending_.clear();
    // Out of the process at once (a kill loses nothing written); onto the disk once a second.
    std::fflush(file_);
    // A headless run can fill many chunks within one second of real time; each leaves the process
    // at once, but the slow fsync waits for 950 ms of wall clock, or for the end of the replay.
    if (const std::int64_t now = SteadyNanos(); now - lastFlush_ >= 950'000'000 || finishing_) {
        ::fsync(::fileno(file_));
        lastFlush_ = now;
    }
}

void ReplayWriter::Finish() {
    if (!file_) return;
    pending_ += static_cast<char>(kEndMark);
    finishing_ = true;
    Flush();
    std::fclose(file_);
    // Makes later calls of Add, Flush and Finish do nothing, and keeps the destructor from closing
    // the file twice.
    file_ = nullptr;
}
