#include "platform/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {
std::string Reason(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

int Errno() { return errno != 0 ? errno : EIO; }

// Writes all of `bytes` to `fd` and fsyncs it. Returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) != 0 ? Errno() : 0;
}

// Makes the rename itself durable. Some filesystems refuse fsync on a folder; the new file
// is in place either way, so a failure here is not worth a warning.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

bool Taken(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path CopyName(const std::filesystem::path& file) {
    std::filesystem::path last;
    for (int i = 0; i < DurableFile::kKeptCopies; ++i) {
        last = WithSuffix(file, i == 0 ? std::string(".bad") : ".bad." + std::to_string(i));
        if (!Taken(last)) return last;
    }
    return last;
}

// Removes temporaries a crash left: the old fixed name and the unique ones.
void RemoveLeftovers(const std::filesystem::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".tmp";
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == prefix || (name.size() == prefix.size() + 7 && name.compare(0, prefix.size() + 1, prefix + ".") == 0)) {
            std::error_code ignored;
            if (!it->is_directory(ignored)) std::filesystem::remove(it->path(), ignored);
        }
    }
}
}  // namespace

namespace DurableFile {
std::string Replace(const std::filesystem::path& file, std::string_view bytes) {
    std::string pattern = WithSuffix(file, ".tmp.XXXXXX").string();
    // mkostemp: a fresh name, O_EXCL (so never a planted file or link), mode 0600.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return pattern + ": " + Reason(Errno());
    const std::filesystem::path tmp = pattern;
    int err = WriteAll(fd, bytes);
    if (::close(fd) != 0 && err == 0) err = Errno();
    if (err != 0) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return tmp.string() + ": " + Reason(err);
    }
    // rename replaces a link at the final name rather than writing through it.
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

ReadResult Load(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes) {
    RemoveLeftovers(file);
    bytes.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    // At most one byte past the cap, in case the file grows while it is read.
    bytes.resize(maxBytes + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    if (done > maxBytes) {
        bytes.clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Read;
}

std::string KeepAside(const std::filesystem::path& file, std::filesystem::path* movedTo) {
    const std::filesystem::path bad = CopyName(file);
    if (movedTo) *movedTo = bad;
    std::error_code ec;
    std::filesystem::rename(file, bad, ec);
    return ec ? ec.message() : std::string();
}

std::string KeepCopy(const std::filesystem::path& file, std::filesystem::path* copiedTo) {
    const std::filesystem::path bad = CopyName(file);
    if (copiedTo) *copiedTo = bad;
    std::string bytes;
    if (Load(file, bytes, 64 * 1024 * 1024) != ReadResult::Read) return "it cannot be read";
    return Replace(bad, bytes);
}
}  // namespace DurableFile
