/*
 * Turns the text of a leaderboard address into a checked LeaderboardUrl, and joins scheme, host
 * and port again for the HTTP client. Parse cuts the text from the left: the scheme, then all up
 * to the first slash as host and port, then the rest as the path prefix. A check that fails
 * returns nullopt at once and puts its reason in why, if the caller gave one.
 */
#include "devices/online/LeaderboardUrl.h"

#include <cctype>

namespace {
bool HostCharacter(char c) {
    // The <cctype> functions are undefined for negative values, which a plain char can have for
    // bytes from 0x80 up.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '.' || c == '_';
}
}  // namespace

std::optional<LeaderboardUrl> LeaderboardUrl::Parse(std::string_view text, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<LeaderboardUrl> {
        if (why) *why = reason;
        return std::nullopt;
    };
    LeaderboardUrl url;
    if (text.substr(0, 7) == "http://") {
        text.remove_prefix(7);
    } else if (text.substr(0, 8) == "https://") {
        url.https = true;
        text.remove_prefix(8);
    } else {
        return fail("not an http:// or https:// address");
    }
    // Without a slash this is npos, so the authority is the whole rest and the path stays empty.
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    if (authority.find('@') != std::string_view::npos) return fail("a user name in the address is not supported");
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("an IPv6 address without its closing ]");
        // The brackets stay on, as Origin puts ":port" right behind the host and the address has
        // colons of its own.
        url.host = std::string(authority.substr(0, close + 1));
        for (char c : authority.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return fail("not a valid IPv6 address");
        authority.remove_prefix(close + 1);
        if (!authority.empty()) {
            if (authority.front() != ':') return fail("something after the IPv6 address that is not a port");
            port = authority.substr(1);
            if (port.empty()) return fail("a ':' without a port");
        }
    } else {
        const std::size_t colon = authority.find(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) return fail("a ':' without a port");
        }
        for (char c : url.host)
            if (!HostCharacter(c)) return fail("the host name has a character a host name cannot have");
    }
    if (url.host.empty() || url.host == "[]") return fail("no host");
    url.port = url.https ? 443 : 80;
    if (!port.empty()) {
        // Five digits come to 99999 at most, so the sum below cannot overflow an int. Leading
        // zeros pass: "00080" is port 80.
        if (port.size() > 5) return fail("the port is not a number from 1 to 65535");
        int value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return fail("the port is not a number from 1 to 65535");
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return fail("the port is not a number from 1 to 65535");
        url.port = value;
    }
    if (path.find_first_of("?#") != std::string_view::npos) return fail("a query or fragment in the address");
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return fail("the path has a space or a character outside ASCII");
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // "/shunt/" has become "/shunt" here and a lone "/" has become "".
    url.prefix = std::string(path);
    return url;
}

std::string LeaderboardUrl::Origin() const {
    return std::string(https ? "https://" : "http://") + host + ":" + std::to_string(port);
}
