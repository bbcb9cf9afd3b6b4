#pragma once
// The desktop frame loop: a real window, the GL renderer, SDL2_mixer sound, mouse, touch and
// keys, on the real clock paced to the game's target frame rate. Same contract as
// RunHeadless: the scene set-up hook, --trace, --input, --seconds/--frames, --stats, plus
// the window options and --screenshot.
#include <iosfwd>

#include "app/HeadlessApp.h"
#include "app/RunOptions.h"

// The menu scene, where Esc quits instead of pausing.
inline constexpr const char* kMenuScenePath = "Scenes/MainMenu";

// Returns the process exit code; errors are one line on `err`.
int RunWindowed(const RunOptions& options, const AppHooks& hooks, std::ostream& out, std::ostream& err);
