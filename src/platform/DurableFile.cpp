#include "platform/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {
std::string Reason(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

// Writes all of `bytes` to a new file and fsyncs it. Returns 0 or the errno of the failure.
int WriteDurably(const std::filesystem::path& path, std::string_view bytes) {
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
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}
}  // namespace

namespace DurableFile {
std::string Replace(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path tmp = WithSuffix(file, ".tmp");
    const int err = WriteDurably(tmp, bytes);
    if (err != 0) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return tmp.string() + ": " + Reason(err);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return file.string() + ": " + ec.message();
    }
    SyncFolder(file.parent_path());
    return {};
}

ReadResult Load(const std::filesystem::path& file, std::string& bytes) {
    std::error_code ec;
    std::filesystem::remove(WithSuffix(file, ".tmp"), ec);
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadResult::Missing;
    if (!std::filesystem::is_regular_file(status)) return ReadResult::Unreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in) return ReadResult::Unreadable;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? ReadResult::Unreadable : ReadResult::Read;
}

std::string KeepAside(const std::filesystem::path& file, std::filesystem::path* movedTo) {
    const std::filesystem::path bad = WithSuffix(file, ".bad");
    if (movedTo) *movedTo = bad;
    std::error_code ec;
    std::filesystem::rename(file, bad, ec);
    return ec ? ec.message() : std::string();
}
}  // namespace DurableFile
