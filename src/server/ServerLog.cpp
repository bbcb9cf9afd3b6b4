/*
 * Writes time-stamped lines to stderr and holds the access log switch, which callers must ask
 * about themselves, since Line prints regardless.
 */
#include "server/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {
std::mutex gMutex;
std::atomic<bool> gAccess{true};
}  // namespace

namespace ServerLog {
void Line(std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // Held over print and flush, so lines from several threads do not mix.
    std::lock_guard lock(gMutex);
    std::fprintf(stderr, "%s %.*s\n", stamp, static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}
void SetAccessLog(bool on) { gAccess = on; }
bool AccessLog() { return gAccess; }
}  // namespace ServerLog
