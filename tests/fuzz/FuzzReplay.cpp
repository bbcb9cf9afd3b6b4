// Replays come from players' bug reports and, later, from the leaderboard's clients: any
// bytes must read as a replay or give one reason, never crash or eat memory. What reads is
// written again and must read back the same.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Replay.h"

using Fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto replay = ParseReplay(bytes, &why);
    if (!replay) {
        Check(!why.empty(), "refused without a reason");
        Check(why.find('\n') == std::string::npos, "a reason of more than one line");
        Check(why.size() < 200, "a reason that echoes the file");
        return 0;
    }
    Check(replay->frames.size() <= size, "more frames than bytes");
    for (const ReplayFrame& f : replay->frames) Check(f.step >= 0.0 && f.step <= 3600.0, "a step out of range");

    // What reads, written again, reads back the same, bit for bit.
    std::string again;
    const auto back = ParseReplay(EncodeReplay(*replay), &again);
    Check(back.has_value(), "a replay written again does not read");
    Check(back->complete == replay->complete, "the end mark lost or made up");
    Check(back->header.gameVersion == replay->header.gameVersion && back->header.seed == replay->header.seed &&
              back->header.firstScene == replay->header.firstScene && back->header.fps == replay->header.fps &&
              back->header.settingsFile == replay->header.settingsFile &&
              back->header.leaderboardFile == replay->header.leaderboardFile,
          "the header changed");
    Check(back->frames.size() == replay->frames.size(), "frames lost or made up");
    for (std::size_t i = 0; i < back->frames.size(); ++i) {
        const ReplayFrame &a = replay->frames[i], &b = back->frames[i];
        Check(std::bit_cast<std::uint64_t>(a.step) == std::bit_cast<std::uint64_t>(b.step), "a step changed");
        Check(a.events == b.events, "events changed");
        Check(a.input.keys == b.input.keys && a.input.samples.size() == b.input.samples.size() &&
                  a.input.touches.size() == b.input.touches.size() && a.input.mouseDown == b.input.mouseDown &&
                  a.input.mouseUp == b.input.mouseUp && a.input.mouseHeld == b.input.mouseHeld,
              "input changed");
    }
    return 0;
}
