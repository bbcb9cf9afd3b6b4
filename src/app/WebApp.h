#pragma once
// The browser's frame loop: the shared FrameLoop on the page's animation frames, over the web
// devices (canvas and WebGL 2, touch, mouse and keys, Web Audio, IndexedDB storage), with the
// house ads and the local leaderboard as on the desktop. Starts once the stored files are
// read back; the page learns of the first frame (window.shuntReady) and of the end of a run
// that was given one (window.shuntDone).
#include "app/HeadlessApp.h"
#include "app/WebQuery.h"

// Where the game's files live in the browser's file system (kept in IndexedDB).
inline constexpr const char* kWebDataDir = "/data";

// Returns at once; the game runs on the browser's frames from then on.
void StartWeb(const WebOptions& options, const AppHooks& hooks);
