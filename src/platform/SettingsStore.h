#pragma once
// The persistent key-value store: one small JSON object in <folder>/settings.json.
// Every write replaces the whole file through a flushed temporary and a rename, so a crash
// leaves the old or the new file, never a half-written one.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class SettingsStore {
public:
    // Creates the folder if missing and loads settings.json. A file that is not a JSON object
    // is kept aside as settings.json.bad and the store starts empty (one warning).
    explicit SettingsStore(std::filesystem::path folder);

    // The default when the key is missing, holds another type, or is outside 32-bit range.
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

    std::filesystem::path folder_;
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();  // std::map inside: keys saved sorted
};
