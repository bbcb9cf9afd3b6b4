/*
 * Turns the program's arguments into RunOptions, or into an exit code with the text to print.
 * CLI11 parses and checks single options first; then the code copies over values that count only
 * when given, rejects combinations that contradict each other, and takes apart the window size and
 * screenshot strings. The first rule broken ends the parse, so the order of the checks decides
 * which message the user sees.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/online/LeaderboardUrl.h"
#include "platform/Quote.h"

#ifndef SHUNT_VERSION
#error "SHUNT_VERSION comes from the build (the project's version)"
#endif

namespace {
// CLI11's own range checks print the limits of a double in full (300 digits) and let NaN and
// infinity through; these say what is wanted in words and quote what was given.
CLI::Validator PositiveSeconds() {
    // A CLI11 validator accepts by returning an empty string and refuses by returning the message.
    // strtod must consume the whole text, so "1.5x" fails at the x, while "1e999" overflows to
    // infinity and fails isfinite.
    return CLI::Validator(
        [](std::string& in) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(in.c_str(), &end);
            if (in.empty() || end != in.c_str() + in.size() || !std::isfinite(v) || !(v > 0.0))
                return "expected a finite number of seconds above 0, got " + Quote::Quoted(in);
            return {};
        },
        "SECONDS");
}

CLI::Validator PositiveWholeNumber() {
    // from_chars takes no leading blanks or plus sign. "2.5" stops at the point and is refused by
    // the ptr check; 9223372036854775808 is refused through ec as out of range.
    return CLI::Validator(
        [](std::string& in) -> std::string {
            std::int64_t v = 0;
            const auto [ptr, ec] = std::from_chars(in.data(), in.data() + in.size(), v);
            if (in.empty() || ec != std::errc{} || ptr != in.data() + in.size() || v <= 0)
                return "expected a whole number from 1 to 9223372036854775807, got " + Quote::Quoted(in);
            return {};
        },
        "N");
}

// For refusals that point the user to --help; exit code 2 is shared by every refusal here, while
// help and version exit with 0.
CommandLineExit Refuse(const std::string& message) { return CommandLineExit{2, "shunt: " + message + " (see --help)\n"}; }
}  // namespace

std::variant<RunOptions, CommandLineExit> ParseCommandLine(int argc, const char* const* argv) {
    RunOptions o;
    CLI::App app{"Shunt: slide the piece, push the blocks, clear the lines."};
    app.set_version_flag("--version", std::string("shunt ") + SHUNT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window, on a fixed-step clock");
    // The option pointer is kept for its count(), which tells a seed typed by the user from the
    // default even when the two are equal.
    auto* seed = app.add_option("--seed", o.seed, "Seed of the random generator");
    auto* fps = app.add_option("--fps", o.fps, "Frames per second of the fixed-step clock")->check(CLI::Range(1, 1000));
    // Seconds, frames and reachability are parsed into locals and copied to the options only if
    // given, so leaving them out keeps RunOptions' own defaults.
    double seconds = 0;
    std::int64_t frames = 0;
    auto* secondsOpt =
        app.add_option("--seconds", seconds, "Stop after this many seconds of game time")->check(PositiveSeconds());
    auto* framesOpt = app.add_option("--frames", frames, "Stop after this many frames")->check(PositiveWholeNumber());
    app.add_option("--input", o.inputFile, "Play an input script")->check(CLI::ExistingFile);
    app.add_option("--trace", o.traceFile, "Write a JSON-lines trace of the game");
    app.add_option("--record", o.recordFile, "Record the run as a replay file");
    app.add_option("--replay", o.replayFile, "Play a replay file back: headless as fast as it goes, in a window as it was played");
    app.add_flag("--resume", o.resume, "Go on with the last game that was cut short (headless: the --record file)");
    app.add_option("--data-dir", o.dataDir, "Folder for settings and saved progress");
    app.add_flag("--stats", o.stats, "Print frame statistics as the last line");
    app.add_option("--scene", o.scene, "Start in this scene (e.g. Scenes/Play)");
    app.add_flag("--autoplay", o.autoplay, "Let the built-in player play (start button and swipe keys)");
    int reachability = 0;
    auto* reachabilityOpt =
        app.add_option("--reachability", reachability,
                       "Network the game is told it has: 0 none, 1 carrier data, 2 local area (ads load only on 2)")
            ->check(CLI::Range(0, 2));
    std::string window;
    app.add_option("--window", window, "Window size in pixels, e.g. 540x960");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    app.add_flag("--mute", o.mute, "No sound");
    app.add_flag("--verbose", o.verbose, "Print info lines of the developer log too (they always go to the log file)");
    std::vector<std::string> shots;
    app.add_option("--leaderboard-url", o.leaderboardUrl,
                   "Post scores to the online leaderboard at this address (e.g. http://127.0.0.1:8080)");
    app.add_option("--screenshot", shots, "Save the frame drawn at game time T as a PNG (T:FILE, repeatable)");
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one or they would be reported as errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return CommandLineExit{0, app.help()};
    } catch (const CLI::CallForVersion&) {
        return CommandLineExit{0, std::string("shunt ") + SHUNT_VERSION + "\n"};
    } catch (const CLI::ParseError& e) {
        // The message may hold the argument itself: one line, cut short.
        return Refuse(Quote::Escaped(e.what(), 200));
    }
    o.seedGiven = seed->count() > 0;
    o.fpsGiven = fps->count() > 0;
    if (secondsOpt->count() > 0) o.seconds = seconds;
    if (framesOpt->count() > 0) o.frames = frames;
    if (reachabilityOpt->count() > 0) o.reachability = reachability;
    // Compares seedGiven rather than the seed's value, so even a seed equal to the default
    // conflicts with --resume.
    if (o.resume && (!o.replayFile.empty() || o.seedGiven || !o.scene.empty()))
        return CommandLineExit{2, "shunt: --resume goes on with a recorded game: drop --replay, --seed and --scene\n"};
    // Only a headless resume must name its replay file; a windowed one passes without --record.
    if (o.resume && o.headless && o.recordFile.empty())
        return CommandLineExit{2, "shunt: --resume --headless goes on with the replay named by --record FILE\n"};
    if (!o.replayFile.empty()) {
        // A replay holds its own input, seed and start; live input would only fight it.
        if (!o.inputFile.empty() || o.autoplay || o.seedGiven || !o.scene.empty() || !o.recordFile.empty())
            return CommandLineExit{2, "shunt: --replay brings its own input, seed and scene: drop --input, --autoplay, "
                                      "--seed, --scene and --record\n"};
    }
    // The address is parsed before the clash with --replay is checked, so a bad address is
    // reported first. The parser's reason ends up in the message.
    if (!o.leaderboardUrl.empty()) {
        std::string why;
        if (!LeaderboardUrl::Parse(o.leaderboardUrl, &why))
            return Refuse("--leaderboard-url: " + Quote::Quoted(o.leaderboardUrl) + ": " + why);
        if (!o.replayFile.empty())
            return CommandLineExit{2, "shunt: --replay plays back without the network: drop --leaderboard-url\n"};
    }
    if (!window.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // Exactly three conversions must succeed: "540x960" gives 3, "540x" gives 2, and
        // "540x960p" gives 4 because extra catches the trailing p. Each side must be from 64 to
        // 16384.
        if (std::sscanf(window.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
            h < 64 || w > 16384 || h > 16384)
            return Refuse("--window: " + Quote::Quoted(window) + " is not a size like 540x960");
        o.windowWidth = w;
        o.windowHeight = h;
    }
    for (const std::string& shot : shots) {
        // Only the first colon separates, so the file name may hold more: "2.5:a:b.png" is time
        // 2.5 and file "a:b.png".
        const std::size_t colon = shot.find(':');
        const std::string when = colon == std::string::npos ? std::string() : shot.substr(0, colon);
        char* end = nullptr;
        // An empty time becomes -1 and is refused below along with other negatives. Unlike
        // --seconds, 0 is allowed here.
        const double t = when.empty() ? -1.0 : std::strtod(when.c_str(), &end);
        if (colon == std::string::npos || colon + 1 >= shot.size() || end != when.c_str() + when.size() ||
            !std::isfinite(t) || !(t >= 0.0))
            return Refuse("--screenshot: " + Quote::Quoted(shot) +
                          " is not TIME:FILE with TIME in game seconds, e.g. 2.5:menu.png");
        // Like any other path: a folder that is not there is a typo, not something to create.
        const std::filesystem::path folder = std::filesystem::path(shot.substr(colon + 1)).parent_path();
        std::error_code ec;
        // A bare file name has an empty parent and skips the check. With ec, a failed lookup
        // returns false instead of throwing, so it is refused like a folder that isn't there.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            return Refuse("--screenshot: folder " + Quote::Quoted(folder.string()) + " does not exist");
        o.screenshots.push_back({t, shot.substr(colon + 1)});
    }
    // Runs after the loop, so a malformed screenshot is reported before the clash with --headless.
    if (o.headless && !o.screenshots.empty())
        return Refuse("--screenshot needs a window; it does nothing with --headless");
    return o;
}
