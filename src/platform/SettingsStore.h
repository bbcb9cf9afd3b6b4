#pragma once
// The persistent key-value store: one small JSON object in <folder>/settings.json.
// Every write replaces the whole file through a flushed temporary and a rename, so a crash
// leaves the old or the new file, never a half-written one.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

class SettingsStore {
public:
    // Larger or deeper files are not settings this game wrote: they count as unreadable.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kPrettyBytes = 4096;

    // Creates the folder if missing and loads settings.json. A file that is not a JSON object
    // (or is too large or too deep) is kept aside as settings.json.bad (or a numbered copy when
    // that is taken) and the store starts empty (one warning).
    explicit SettingsStore(std::filesystem::path folder);

    // The default when the key is missing, holds another type, or is outside 32-bit range; a
    // whole number written as a float (4321.0) is read as that integer. A value of another
    // type is a damaged file: the first such read copies the file aside and each key warns once.
    int GetInt(std::string_view key, int defaultValue) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    void SetString(std::string_view key, std::string_view value);
    // Deleting a missing key changes nothing and writes nothing.
    void DeleteKey(std::string_view key);
    bool HasKey(std::string_view key) const;

    const std::filesystem::path& File() const { return file_; }

private:
    void Load();
    // Writes the whole object; a failure logs one warning and the values stay in memory.
    void Save();
    void Damaged(std::string_view key, const char* expected) const;

    std::filesystem::path folder_;
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();  // std::map inside: keys saved sorted
    mutable std::set<std::string, std::less<>> damagedKeys_;
    mutable bool copied_ = false;
};
