#include "platform/SettingsStore.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "platform/DurableFile.h"
#include "platform/JsonLimits.h"
#include "platform/Log.h"
#include "platform/Quote.h"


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
    const DurableFile::ReadResult read = DurableFile::Load(file_, bytes, kMaxFileBytes);
    if (read == DurableFile::ReadResult::Missing) return;
    if (read == DurableFile::ReadResult::Read) {
        // Settings are one flat object; a few levels leave room for what a later version adds.
        std::optional<nlohmann::json> parsed = JsonLimits::Parse(bytes, kMaxDepth);
        if (parsed && parsed->is_object()) {
            values_ = std::move(*parsed);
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
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
    } else if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
    } else if (it->is_number_float()) {
        // 4321.0 and 4.321e3 are the integer 4321, written by another tool.
        const double v = it->get<double>();
        if (std::isfinite(v) && v == std::floor(v) && v >= std::numeric_limits<int>::min() &&
            v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    }
    Damaged(key, "a whole number");
    return defaultValue;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    Save();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (!it->is_string()) {
        Damaged(key, "text");
        return std::string(defaultValue);
    }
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

void SettingsStore::Damaged(std::string_view key, const char* expected) const {
    // A value of the wrong type means the file was damaged or edited: the store goes on with
    // the default, and a copy keeps what was there (the next save overwrites it).
    if (!damagedKeys_.insert(std::string(key)).second) return;
    std::string copy;
    if (!copied_) {
        std::filesystem::path to;
        const std::string failed = DurableFile::KeepCopy(file_, &to);
        copied_ = failed.empty();
        copy = failed.empty() ? "; the file is copied to " + to.string() : "; it couldn't be copied (" + failed + ")";
    }
    Log::Warning("Settings file " + file_.string() + ": " + Quote::Quoted(key) + " is not " + expected +
                 ", using the default" + copy);
}

void SettingsStore::Save() {
    // Invalid UTF-8 in a string becomes U+FFFD rather than an exception out of a setter.
    // Pretty while small, for a player who opens the file; compact past that, so a file of many
    // values never grows by its indentation.
    std::string bytes = values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (bytes.size() <= kPrettyBytes) bytes = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    bytes += '\n';
    const std::string failed = DurableFile::Replace(file_, bytes);
    if (!failed.empty())
        Log::Warning("Settings couldn't be saved to " + failed + "; the change is kept for this run only");
}
