#include "platform/SettingsStore.h"

#include <limits>
#include <system_error>

#include "platform/DurableFile.h"
#include "platform/Log.h"


SettingsStore::SettingsStore(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_ / "settings.json") {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        Log::Warning("Settings folder " + folder_.string() + " couldn't be created: " + ec.message() +
                     "; settings will not be saved");
        return;
    }
    Load();
}

void SettingsStore::Load() {
    std::string bytes;
    const DurableFile::ReadResult read = DurableFile::Load(file_, bytes);
    if (read == DurableFile::ReadResult::Missing) return;
    if (read == DurableFile::ReadResult::Read) {
        nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
    }
    // Kept aside rather than deleted, so a player (or a bug report) can still recover it.
    std::filesystem::path bad;
    const std::string failed = DurableFile::KeepAside(file_, &bad);
    if (!failed.empty()) {
        Log::Warning("Settings file " + file_.string() + " is unreadable and couldn't be moved to " + bad.string() +
                     " (" + failed + "); starting from defaults");
    } else {
        Log::Warning("Settings file " + file_.string() + " is unreadable; kept as " + bad.string() +
                     ", starting from defaults");
    }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : defaultValue;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                                                            : defaultValue;
    }
    return defaultValue;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    Save();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return std::string(defaultValue);
    return it->get<std::string>();
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    Save();
}

void SettingsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    Save();
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::Save() {
    // Invalid UTF-8 in a string becomes U+FFFD rather than an exception out of a setter.
    std::string bytes = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    bytes += '\n';
    const std::string failed = DurableFile::Replace(file_, bytes);
    if (!failed.empty())
        Log::Warning("Settings couldn't be saved to " + failed + "; the change is kept for this run only");
}
