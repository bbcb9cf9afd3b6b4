#pragma once
// Where the online leaderboard is: http or https, a host, a port and an optional path prefix
// (a server behind a reverse proxy under /shunt/ ...). Read once from the command line or the
// settings and checked there, so a typo is one clear line instead of failing posts later.
#include <optional>
#include <string>
#include <string_view>

struct LeaderboardUrl {
    bool https = false;
    std::string host;  // as written (an IPv6 address keeps its brackets)
    int port = 0;
    std::string prefix;  // "" or "/path" without a trailing slash

    // "http://127.0.0.1:8080", "https://scores.example.org/shunt/"; nullopt with the reason.
    static std::optional<LeaderboardUrl> Parse(std::string_view text, std::string* why);
    // scheme://host:port, what the HTTP client is made with.
    std::string Origin() const;
    // The origin and prefix, for messages.
    std::string ToString() const { return Origin() + prefix; }
};
