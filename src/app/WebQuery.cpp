/*
 * Turns the query string into WebOptions in one pass from left to right. Each pair is cut off at
 * '&', split at its first '=' and only then decoded, so an encoded %26 or %3D stays inside its
 * value. For numbers and flags the name picks a small parser that returns an empty optional for a
 * bad value; that becomes a warning and the option keeps what it had. A repeated name therefore
 * ends with its last valid value.
 */
#include "app/WebQuery.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/Quote.h"

namespace {
// %XX and '+' decoded; a broken escape stays as it is.
std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            int v = 0;
            // Both characters must be consumed: "%41" gives 65, an 'A', while "%4G" stops after
            // the 4 and keeps its '%'.
            const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            if (r.ec == std::errc() && r.ptr == s.data() + i + 3) {
                out += static_cast<char>(v);
                i += 2;
            } else {
                out += '%';
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

// The text must be one number from end to end: "12x", " 12" and an empty value all fail. A number
// too large for T comes back as an error rather than wrapped, so the range test sees the real
// value.
template <class T>
std::optional<T> Whole(const std::string& v, T low, T high) {
    T n{};
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<double> Seconds(const std::string& v) {
    // from_chars for doubles is missing from some C++ libraries: strtod on a copy.
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // strtod also reads "inf" and "nan", and gives infinity for 1e999; isfinite turns these away.
    // The end test refuses trailing text, as in "5s".
    if (end != v.c_str() + v.size() || !std::isfinite(d) || d <= 0.0) return std::nullopt;
    return d;
}

// An empty value counts as yes, so a bare ?mute works like ?mute=1. Case matters: "True" is
// refused.
std::optional<bool> Flag(const std::string& v) {
    if (v.empty() || v == "1" || v == "true" || v == "on") return true;
    if (v == "0" || v == "false" || v == "off") return false;
    return std::nullopt;
}
}  // namespace

WebOptions ParseWebQuery(std::string_view query, std::vector<std::string>& warnings) {
    WebOptions o;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    auto bad = [&warnings](const std::string& name, const std::string& value, const char* expected) {
        warnings.push_back("shunt: ignoring ?" + name + "=" + Quote::Quoted(value) + ": expected " + expected);
    };
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string name = Decode(pair.substr(0, eq));
        // A pair without '=' has an empty value, which flags take as true and numbers refuse. In
        // "scene=a=b" the value is "a=b".
        const std::string value = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
        auto flag = [&](bool& target) {
            if (const auto f = Flag(value))
                target = *f;
            else
                bad(name, value, "1 or 0");
        };
        if (name == "seed") {
            if (const auto n = Whole<std::uint32_t>(value, 0, UINT32_MAX)) {
                o.run.seed = *n;
                // Kept beside the number because 0 is a valid seed and cannot itself mean that
                // none was given.
                o.run.seedGiven = true;
            } else {
                bad(name, value, "a whole number from 0 to 4294967295");
            }
        } else if (name == "fps") {
            if (const auto n = Whole<int>(value, 1, 1000)) {
                o.run.fps = *n;
                o.run.fpsGiven = true;
            } else {
                bad(name, value, "frames per second from 1 to 1000");
            }
        } else if (name == "seconds") {
            if (const auto s = Seconds(value))
                o.run.seconds = *s;
            else
                bad(name, value, "a finite number of seconds above 0");
        } else if (name == "frames") {
            if (const auto n = Whole<std::int64_t>(value, 1, INT64_MAX))
                o.run.frames = *n;
            else
                bad(name, value, "a whole number of frames above 0");
        } else if (name == "reachability") {
            if (const auto n = Whole<int>(value, 0, 2))
                o.run.reachability = *n;
            else
                bad(name, value, "0 (none), 1 (carrier data) or 2 (local area)");
        } else if (name == "scene") {
            o.run.scene = value;
        } else if (name == "autoplay") {
            flag(o.run.autoplay);
        } else if (name == "mute") {
            flag(o.run.mute);
        } else if (name == "verbose") {
            flag(o.run.verbose);
        } else if (name == "trace") {
            flag(o.trace);
        } else if (name == "fixed") {
            flag(o.fixedStep);
        } else if (name == "fast") {
            flag(o.fast);
        } else if (name == "stats") {
            flag(o.stats);
        } else if (name == "nosw") {
            // The page's own: no service worker (fresh builds under test).
        } else {
            warnings.push_back("shunt: ignoring unknown parameter ?" + Quote::Quoted(name));
        }
    }
    // Done after the loop so that the order of the parameters does not matter: fast=1&fixed=0
    // still runs fixed.
    if (o.fast) o.fixedStep = true;
    return o;
}
