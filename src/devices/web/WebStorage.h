#pragma once
// The game's data folder in the browser: IndexedDB (IDBFS) mounted on a folder of the
// in-memory file system, read back before the game starts and written out after changes, so
// the settings store and the leaderboard file survive a reload. The files themselves are
// written as on the desktop (DurableFile); only the copy into IndexedDB is the page's.
#include <functional>
#include <string>

namespace WebStorage {
// Mounts `folder` and loads what was stored; `ready` runs once that is done (asynchronously),
// with an empty string or the reason the stored files could not be read (the game then starts
// from an empty folder).
void Mount(const std::string& folder, std::function<void(const std::string& error)> ready);
// Writes the folder out to IndexedDB unless a write is already under way (then it goes again
// once that one ends). Cheap when nothing changed.
void Save();
// True while nothing written since the last Save is waiting to be stored.
bool Saved();
}  // namespace WebStorage
