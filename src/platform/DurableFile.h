#pragma once
// Small files that survive crashes: every write goes to NAME.tmp, is flushed to disk and
// renamed over NAME, so a crash leaves the old or the new file, never a broken one.
#include <filesystem>
#include <string>
#include <string_view>

namespace DurableFile {
// Empty on success, else why it failed (the old file is then untouched).
std::string Replace(const std::filesystem::path& file, std::string_view bytes);

enum class ReadResult { Missing, Read, Unreadable };
// A leftover NAME.tmp is a write that never reached its rename: it is removed, never read.
ReadResult Load(const std::filesystem::path& file, std::string& bytes);

// Moves a file that cannot be used to NAME.bad (replacing an older one). Empty on success.
std::string KeepAside(const std::filesystem::path& file, std::filesystem::path* movedTo = nullptr);
}  // namespace DurableFile
