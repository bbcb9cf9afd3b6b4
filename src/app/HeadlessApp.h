#pragma once
// The headless frame loop: fixed-step clock, silent recording audio, scripted input.
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "app/RunOptions.h"

class Engine;

struct AppHooks {
    // Registers the scenes and returns the path to open.
    std::function<std::string(Engine&, const RunOptions&)> setupScenes;
    // Heap allocations so far (for --stats); empty when not counted.
    std::function<std::uint64_t()> allocations;
    // Headless: the time of frame `frame` (0-based) in place of the fixed `step`, for tests
    // that play a windowed run's uneven clock; empty: the fixed step.
    std::function<double(std::int64_t frame, double step)> frameTime;
};

// Returns the process exit code; errors are one line on `err`.
int RunHeadless(const RunOptions& options, const AppHooks& hooks, std::ostream& out, std::ostream& err);

// The user's data folder: --data-dir, else $XDG_DATA_HOME/shunt, else ~/.local/share/shunt.
std::string DefaultDataDir();
