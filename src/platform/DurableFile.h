#pragma once
// Small files that survive crashes: every write goes to a new temporary file next to NAME
// (NAME.tmp.XXXXXX, created exclusively, mode 0600), is flushed to disk and renamed over NAME,
// so a crash leaves the old or the new file, never a broken one. The data folder may be one
// that others can write: nothing here follows a symlink someone planted.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace DurableFile {
// Empty on success, else why it failed (the old file is then untouched).
std::string Replace(const std::filesystem::path& file, std::string_view bytes);

// Unreadable also covers a symlink, something other than a regular file, and a file larger
// than `maxBytes`.
enum class ReadResult { Missing, Read, Unreadable };
// Leftover temporaries are writes that never reached their rename: they are removed, never read.
ReadResult Load(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes = 1024 * 1024);

// Copies kept of damaged files: NAME.bad, then NAME.bad.1 to NAME.bad.4. The earliest are
// kept, since the first damaged copy is the one most likely to hold what the player had; once
// all are taken the newest copy is replaced.
constexpr int kKeptCopies = 5;
// Moves a file that cannot be used to the first free copy name. Empty on success.
std::string KeepAside(const std::filesystem::path& file, std::filesystem::path* movedTo = nullptr);
// The same, but copies: the file stays in use (a value in it is damaged, the rest is not).
std::string KeepCopy(const std::filesystem::path& file, std::filesystem::path* copiedTo = nullptr);
}  // namespace DurableFile
