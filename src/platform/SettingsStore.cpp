#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/Log.h"

namespace {

std::string Reason(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

// Writes all of `bytes` to a new file and fsyncs it. Returns 0 or the errno of the failure.
int WriteDurably(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno != 0 ? errno : EIO;
    int err = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno != 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}

// Makes the rename itself durable. Some filesystems refuse fsync on a folder; the new file
// is in place either way, so a failure here is not worth a warning.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_ / "settings.json"), tmp_(folder_ / "settings.json.tmp") {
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
    std::error_code ec;
    // A leftover temporary is a write that never reached its rename: the real file is the
    // last complete one, so the temporary is never trusted.
    std::filesystem::remove(tmp_, ec);

    const std::filesystem::file_status status = std::filesystem::status(file_, ec);
    if (status.type() == std::filesystem::file_type::not_found) return;

    std::string bytes;
    bool readable = false;
    if (std::filesystem::is_regular_file(status)) {
        std::ifstream in(file_, std::ios::binary);
        if (in) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            readable = !in.bad();
        }
    }
    if (readable) {
        nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
    }

    // Kept aside rather than deleted, so a player (or a bug report) can still recover it.
    const std::filesystem::path bad = folder_ / "settings.json.bad";
    std::filesystem::rename(file_, bad, ec);  // replaces an older .bad
    if (ec) {
        Log::Warning("Settings file " + file_.string() + " is unreadable and couldn't be moved to " + bad.string() +
                     " (" + ec.message() + "); starting from defaults");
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

    const int err = WriteDurably(tmp_, bytes);
    if (err != 0) {
        std::error_code ignored;
        std::filesystem::remove(tmp_, ignored);
        Log::Warning("Settings couldn't be saved to " + tmp_.string() + ": " + Reason(err) +
                     "; the change is kept for this run only");
        return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp_, file_, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp_, ignored);
        Log::Warning("Settings couldn't be saved to " + file_.string() + ": " + ec.message() +
                     "; the change is kept for this run only");
        return;
    }
    SyncFolder(folder_);
}
