#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#ifndef SHUNT_VERSION
#define SHUNT_VERSION "0.0.0"
#endif

std::variant<RunOptions, CommandLineExit> ParseCommandLine(int argc, const char* const* argv) {
    RunOptions o;
    CLI::App app{"Shunt: slide the piece, push the blocks, clear the lines."};
    app.set_version_flag("--version", std::string("shunt ") + SHUNT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window, on a fixed-step clock");
    auto* seed = app.add_option("--seed", o.seed, "Seed of the random generator");
    app.add_option("--fps", o.fps, "Frames per second of the fixed-step clock")->check(CLI::Range(1, 1000));
    double seconds = 0;
    std::int64_t frames = 0;
    auto* secondsOpt =
        app.add_option("--seconds", seconds, "Stop after this many seconds of game time")->check(CLI::PositiveNumber);
    auto* framesOpt = app.add_option("--frames", frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    app.add_option("--input", o.inputFile, "Play an input script")->check(CLI::ExistingFile);
    app.add_option("--trace", o.traceFile, "Write a JSON-lines trace of the game");
    app.add_option("--data-dir", o.dataDir, "Folder for settings and saved progress");
    app.add_flag("--stats", o.stats, "Print frame statistics as the last line");
    app.add_option("--scene", o.scene, "Start in this scene (e.g. Scenes/Play)");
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
    if (secondsOpt->count() > 0) o.seconds = seconds;
    if (framesOpt->count() > 0) o.frames = frames;
    return o;
}
