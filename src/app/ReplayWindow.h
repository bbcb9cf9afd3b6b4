#pragma once
// A replay shown in a window as it was played: the recorded frames drive the engine, the
// window only watches. Keys: 1, 2, 4, 8 set the speed; Space pauses; . (or →) steps one
// frame while paused; Esc or closing the window stops. The position is shown over the top.
#include <iosfwd>

#include "app/HeadlessApp.h"
#include "app/RunOptions.h"

// Returns the process exit code; errors are one line on `err`.
int RunReplayWindowed(const RunOptions& options, const AppHooks& hooks, std::ostream& out, std::ostream& err);
