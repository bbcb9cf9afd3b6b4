/*
 * Resolves the leaderboard identifier and the store address. Each getter hands Read its
 * environment variable, built-in value, check and the engine's record of the last refused text.
 * Read consults the environment on every call and keeps no accepted value, so a changed variable
 * counts from the next call. The checks log nothing themselves; Read does the warning.
 */
#include "services/ServiceSettings.h"

#include <cstdlib>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Quote.h"

namespace {
bool Printable(std::string_view s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
        // 0x20 test. As written they pass, so UTF-8 text is accepted.
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool UsableLeaderboardId(std::string_view id) { return !id.empty() && id.size() <= 128 && Printable(id); }

std::string_view WithoutTrailingSlashes(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return url;
}

bool UsableStoreUrl(std::string_view url) {
    url = WithoutTrailingSlashes(url);
    std::string_view rest;
    if (url.starts_with("https://"))
        rest = url.substr(8);
    else if (url.starts_with("http://"))
        rest = url.substr(7);
    else
        return false;
    // A host is needed; a query or fragment would swallow the path appended to it.
    if (rest.empty() || rest.front() == '/' || rest.find_first_of("?#") != std::string_view::npos) return false;
    return Printable(url);
}
}  // namespace

std::string ServiceSettings::Read(const char* variable, std::string_view fallback,
                                  bool (*usable)(std::string_view), std::string& warned,
                                  std::string_view expected) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::string(fallback);
    if (usable(value)) return value;
    // Compared with the last refused text, so repeated calls with one bad value warn once.
    if (warned != value) {
        warned = value;
        // Quoted and cut: a newline in the variable must not forge a log line of its own.
        Log::Warning(std::string(variable) + " " + Quote::Quoted(value) + " is not " + std::string(expected) +
                     "; using " + std::string(fallback));
    }
    return std::string(fallback);
}

std::string ServiceSettings::LeaderboardId(Engine& engine) {
    return Read(kLeaderboardIdVariable, kLeaderboardId, UsableLeaderboardId,
                engine.State<Warned>().warnedLeaderboardId_,
                "a leaderboard identifier (1 to 128 characters, no spaces)");
}

std::string ServiceSettings::StoreUrl(Engine& engine) {
    const std::string url = Read(kStoreUrlVariable, kStoreUrl, UsableStoreUrl, engine.State<Warned>().warnedStoreUrl_,
                                 "an http:// or https:// address");
    // The trimmed view points into the local url, so it is copied before url is destroyed.
    return std::string(WithoutTrailingSlashes(url));
}

