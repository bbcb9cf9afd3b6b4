/*
 * Answers two questions for the game from the Linux desktop: what kind of network is up, and
 * whether a web link could be handed to an opener program. Reachability is worked out afresh from
 * the interface list at each call unless an override is set. OpenURL checks the link, spawns the
 * opener and returns at once, keeping the process id in openers_. Later calls collect the exits
 * without blocking and add failures to failedLinks_, which TakeFailedLinks hands out and clears.
 */
#include "devices/local/DesktopAppServices.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "platform/Log.h"

// Passed to posix_spawnp so that the opener inherits this process's environment.
extern char** environ;

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Modems: "wwan0" and systemd's "wwp0s20f0u6" both start "ww"; PPP links are mostly dial-up
// or tethered phones.
bool IsMobileBroadband(std::string_view name) { return StartsWith(name, "ww") || StartsWith(name, "ppp"); }

bool StartsWithNoCase(std::string_view s, std::string_view lowerPrefix) {
    if (s.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

// The link as it may appear in a log line: control bytes escaped, long ones cut.
std::string Printable(std::string_view url) {
    // Counts bytes of the link, not of the result: an escaped byte takes four characters, so 200
    // bytes can give 800 before the dots.
    constexpr std::size_t kMax = 200;
    std::string out;
    for (std::size_t i = 0; i < url.size() && i < kMax; ++i) {
        // Unsigned, or UTF-8 bytes from 0x80 up could be negative, pass the test below and index
        // kHex out of range. A newline, 0x0a, becomes \x0a.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > kMax) out += "...";
    return out;
}

// Why the link may not be opened, or empty when it may.
std::string RefusalReason(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return "only http:// and https:// links are opened";
    }
    // This also refuses an embedded NUL, which would cut the link short once it is passed as a C
    // string.
    for (char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return "it contains control characters";
    }
    if (rest.empty() || rest.front() == '/') return "it names no host";
    return {};
}

}  // namespace

int ReachabilityFromInterfaces(std::span<const InterfaceInfo> interfaces) {
    int best = 0;
    for (const InterfaceInfo& i : interfaces) {
        if (!i.up || i.loopback || !i.hasAddress) continue;
        if (!IsMobileBroadband(i.name)) return 2;
        // Keeps looking, since a later interface may still give 2: wwan0 followed by eth0, both
        // usable, answers 2.
        best = 1;
    }
    return best;
}

PoolVector<InterfaceInfo> ListNetworkInterfaces() {
    PoolVector<InterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    // getifaddrs gives one entry per address (and one for the link itself): fold by name.
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        InterfaceInfo* info = nullptr;
        for (InterfaceInfo& i : out)
            if (i.name == a->ifa_name) info = &i;
        if (!info) {
            out.push_back(InterfaceInfo{a->ifa_name});
            // Taken after push_back, which may move the elements and leave older pointers
            // dangling.
            info = &out.back();
        }
        const unsigned flags = a->ifa_flags;
        bool up = (flags & IFF_UP) != 0;
#ifdef IFF_RUNNING
        up = up && (flags & IFF_RUNNING) != 0;
#endif
        // Flags are merged with "or" over the entries of one name, so the link's own entry, which
        // has no IP address, cannot undo what an address entry set.
        info->up = info->up || up;
        info->loopback = info->loopback || (flags & IFF_LOOPBACK) != 0;
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            info->hasAddress = true;
    }
    ::freeifaddrs(list);
    return out;
}

DesktopAppServices::DesktopAppServices(std::string applicationId) : applicationId_(std::move(applicationId)) {}

// Does not block: openers still running are left to finish on their own.
DesktopAppServices::~DesktopAppServices() { ReapFinished(); }

int DesktopAppServices::NetworkReachability() {
    if (reachabilityOverride_) return *reachabilityOverride_;
    return ReachabilityFromInterfaces(ListNetworkInterfaces());
}

void DesktopAppServices::OverrideReachability(std::optional<int> reachability) {
    // A refused value leaves the earlier override in place.
    if (reachability && (*reachability < 0 || *reachability > 2)) {
        Log::Warning("Network reachability " + std::to_string(*reachability) +
                     " ignored: it must be 0 (none), 1 (carrier data) or 2 (local-area network)");
        return;
    }
    reachabilityOverride_ = reachability;
}

bool DesktopAppServices::OpenURL(std::string_view url) {
    ReapFinished();
    if (std::string reason = RefusalReason(url); !reason.empty()) {
        Log::Warning("Link '" + Printable(url) + "' not opened: " + reason);
        return false;
    }
    std::string program = openCommand_;
    // A copy, because a string_view need not end in NUL and argv wants writable strings.
    std::string link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself and does not report through errno.
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Warning("Link '" + Printable(url) + "' not opened: " + openCommand_ +
                     " could not be started (" + std::strerror(error) + ")");
        return false;
    }
    openers_.push_back(pid);
    return true;
}

void DesktopAppServices::ReportExit(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        Log::Warning(openCommand_ + " could not open a link (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
        ++failedLinks_;
    } else if (WIFSIGNALED(status)) {
        Log::Warning(openCommand_ + " was stopped by signal " + std::to_string(WTERMSIG(status)) + " opening a link");
        ++failedLinks_;
    }
}

int DesktopAppServices::TakeFailedLinks() {
    // Collects first, so failures since the last call are included; zeroing the count then reports
    // each one once.
    if (!openers_.empty()) ReapFinished();
    const int failed = failedLinks_;
    failedLinks_ = 0;
    return failed;
}

void DesktopAppServices::ReapFinished() {
    std::size_t kept = 0;
    for (pid_t pid : openers_) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            // Compacts in place: with 10, 11 and 12 stored and 11 finished, 12 moves to the second
            // slot and resize drops the tail. An id waitpid fails on for a reason other than EINTR
            // is dropped without counting as a failure.
            openers_[kept++] = pid;  // still running
        } else if (r == pid) {
            ReportExit(status);
        }
    }
    openers_.resize(kept);
}

void DesktopAppServices::WaitForOpeners() {
    for (pid_t pid : openers_) {
        int status = 0;
        pid_t r = 0;
        // A signal can interrupt the blocking wait, so EINTR means wait again.
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == pid) ReportExit(status);
    }
    openers_.clear();
}
