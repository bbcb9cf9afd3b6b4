#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef SHUNT_VERSION
#error "SHUNT_VERSION comes from the build (the project's version)"
#endif

std::variant<RunOptions, CommandLineExit> ParseCommandLine(int argc, const char* const* argv) {
    RunOptions o;
    CLI::App app{"Shunt: slide the piece, push the blocks, clear the lines."};
    app.set_version_flag("--version", std::string("shunt ") + SHUNT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window, on a fixed-step clock");
    auto* seed = app.add_option("--seed", o.seed, "Seed of the random generator");
    auto* fps = app.add_option("--fps", o.fps, "Frames per second of the fixed-step clock")->check(CLI::Range(1, 1000));
    double seconds = 0;
    std::int64_t frames = 0;
    auto* secondsOpt =
        app.add_option("--seconds", seconds, "Stop after this many seconds of game time")->check(CLI::PositiveNumber);
    auto* framesOpt = app.add_option("--frames", frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    app.add_option("--input", o.inputFile, "Play an input script")->check(CLI::ExistingFile);
    app.add_option("--trace", o.traceFile, "Write a JSON-lines trace of the game");
    app.add_option("--record", o.recordFile, "Record the run as a replay file");
    app.add_option("--replay", o.replayFile, "Play a replay file back (with --headless)");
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
    std::vector<std::string> shots;
    app.add_option("--screenshot", shots, "Save the frame drawn at game time T as a PNG (T:FILE, repeatable)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return CommandLineExit{0, app.help()};
    } catch (const CLI::CallForVersion&) {
        return CommandLineExit{0, std::string("shunt ") + SHUNT_VERSION + "\n"};
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        return CommandLineExit{2, "shunt: " + what + " (see --help)\n"};
    }
    o.seedGiven = seed->count() > 0;
    o.fpsGiven = fps->count() > 0;
    if (secondsOpt->count() > 0) o.seconds = seconds;
    if (framesOpt->count() > 0) o.frames = frames;
    if (reachabilityOpt->count() > 0) o.reachability = reachability;
    if (!o.replayFile.empty()) {
        // A replay holds its own input, seed and start; live input would only fight it.
        if (!o.headless) return CommandLineExit{2, "shunt: --replay plays back headless: add --headless\n"};
        if (!o.inputFile.empty() || o.autoplay || o.seedGiven || !o.scene.empty())
            return CommandLineExit{2, "shunt: --replay brings its own input, seed and scene: drop --input, --autoplay, "
                                      "--seed and --scene\n"};
    }
    if (!window.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(window.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
            h < 64 || w > 16384 || h > 16384)
            return CommandLineExit{2, "shunt: --window: '" + window + "' is not a size like 540x960 (see --help)\n"};
        o.windowWidth = w;
        o.windowHeight = h;
    }
    for (const std::string& shot : shots) {
        const std::size_t colon = shot.find(':');
        const std::string when = colon == std::string::npos ? std::string() : shot.substr(0, colon);
        char* end = nullptr;
        const double t = when.empty() ? -1.0 : std::strtod(when.c_str(), &end);
        if (colon == std::string::npos || colon + 1 >= shot.size() || end != when.c_str() + when.size() || !(t >= 0.0))
            return CommandLineExit{2, "shunt: --screenshot: '" + shot +
                                          "' is not TIME:FILE with TIME in game seconds, e.g. 2.5:menu.png (see --help)\n"};
        o.screenshots.push_back({t, shot.substr(colon + 1)});
    }
    return o;
}
