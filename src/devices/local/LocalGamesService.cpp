#include "devices/local/LocalGamesService.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/DurableFile.h"
#include "platform/JsonLimits.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace {
std::string CleanName(std::string name) {
    // One line, printable, and short enough for the leaderboard screen.
    std::string out;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 24) {
        out.resize(24);
        // Never end on half a UTF-8 character.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) out.pop_back();
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

// Invalid UTF-8 becomes U+FFFD, so one bad byte in a name cannot make the whole file unreadable.
std::string RepairUtf8(std::string_view in) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= in.size();
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters either.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

// A \uXXXX escape of half a surrogate pair is invalid UTF-16, which the parser refuses like
// invalid UTF-8: inside strings, such halves become \uFFFD.
std::string RepairSurrogateEscapes(std::string in) {
    auto hex4 = [&](std::size_t at, unsigned& value) {
        if (at + 6 > in.size() || in[at] != '\\' || in[at + 1] != 'u') return false;
        value = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            const char c = in[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        return true;
    };
    bool inString = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!inString) {
            inString = in[i] == '"';
            continue;
        }
        if (in[i] == '"') {
            inString = false;
        } else if (in[i] == '\\') {
            unsigned v = 0, low = 0;
            if (hex4(i, v) && v >= 0xD800 && v <= 0xDFFF) {
                if (v <= 0xDBFF && hex4(i + 6, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    i += 11;  // a whole pair
                    continue;
                }
                in.replace(i, 6, "\\uFFFD");
            }
            i += 1;  // the escaped character (or the 'u') is not a quote or a backslash of its own
        }
    }
    return in;
}

// A name from the file as the card can show it: valid UTF-8 already, control characters (C0,
// DEL, C1) replaced, trimmed, at most kNameCharacters characters.
std::string DisplayName(std::string_view name) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < LocalGamesService::kNameCharacters;) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        const bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7f || c1)
            out += ' ';
        else
            out.append(name.substr(i, len));
        i += len;
        ++characters;
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out.erase(0, first);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

struct ParsedEntries {
    std::vector<LeaderboardEntry> entries;
    int dropped = 0;  // entries whose score (or shape) is not one the game could have posted
};

// The entries of a leaderboard file, or nothing when it is not one.
std::optional<ParsedEntries> ParseEntries(const std::string& bytes) {
    const std::optional<nlohmann::json> j = JsonLimits::Parse(RepairSurrogateEscapes(RepairUtf8(bytes)));
    if (!j || !j->is_object() || !j->contains("scores") || !(*j)["scores"].is_array()) return std::nullopt;
    ParsedEntries parsed;
    for (const auto& e : (*j)["scores"]) {
        const bool named = e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("score");
        std::int64_t score = -1;
        if (named && e["score"].is_number_unsigned()) {
            const auto v = e["score"].get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(LocalGamesService::kMaxScore)) score = static_cast<std::int64_t>(v);
        } else if (named && e["score"].is_number_integer()) {
            score = e["score"].get<std::int64_t>();
        }
        if (score < 0 || score > LocalGamesService::kMaxScore) {
            ++parsed.dropped;
            continue;
        }
        parsed.entries.push_back(LeaderboardEntry{DisplayName(e["name"].get<std::string>()), score, false});
    }
    // Highest first; equal scores keep their order in the file.
    std::stable_sort(parsed.entries.begin(), parsed.entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    if (parsed.entries.size() > LocalGamesService::kKeptEntries) parsed.entries.resize(LocalGamesService::kKeptEntries);
    return parsed;
}
}  // namespace

LocalGamesService::LocalGamesService(SettingsStore& settings, std::filesystem::path dataDir)
    : settings_(settings), file_(std::move(dataDir) / "leaderboard.json") {
    LoadProfile();
    // Read once, before the first frame: game overs and the leaderboard screen use the copy.
    readable_ = LoadEntries(entries_);
}

void LocalGamesService::LoadProfile() {
    name_ = CleanName(settings_.GetString(kNameKey, ""));
    if (name_.empty()) name_ = kDefaultName;
}

void LocalGamesService::Activate() {
    if (!signedIn_) LoadProfile();
}

void LocalGamesService::SignIn(Completion done) {
    // The first sign-in asks nothing: the profile is the default name until renamed.
    if (settings_.GetString(kNameKey, "").empty()) settings_.SetString(kNameKey, name_);
    Complete(
        [this, done = std::move(done)](bool ok) {
            if (ok) signedIn_ = true;
            if (done) done(ok);
        },
        true);
}

void LocalGamesService::SetPlayerName(std::string name) {
    name = CleanName(std::move(name));
    if (name.empty()) return;
    name_ = name;
    settings_.SetString(kNameKey, name_);
}

bool LocalGamesService::LoadEntries(std::vector<Entry>& entries) {
    entries.clear();
    std::string bytes;
    const DurableFile::ReadResult read = DurableFile::Load(file_, bytes, kMaxFileBytes);
    if (read == DurableFile::ReadResult::Missing) return true;
    if (read == DurableFile::ReadResult::Read)
        if (auto parsed = ParseEntries(bytes)) {
            entries = std::move(parsed->entries);
            if (parsed->dropped > 0)
                Log::Warning("Leaderboard file " + file_.string() + ": " + std::to_string(parsed->dropped) +
                             " entries dropped (scores must be whole numbers from 0 to " + std::to_string(kMaxScore) +
                             ")");
            return true;
        }
    std::filesystem::path bad;
    const std::string failed = DurableFile::KeepAside(file_, &bad);
    Log::Warning("Leaderboard file " + file_.string() + " is unreadable; " +
                 (failed.empty() ? "kept as " + bad.string() : "couldn't be moved aside (" + failed + ")") +
                 ", starting a new one");
    return false;
}

bool LocalGamesService::SaveEntries(const std::vector<Entry>& entries) {
    nlohmann::json scores = nlohmann::json::array();
    for (const auto& e : entries) scores.push_back({{"name", e.name}, {"score", e.score}});
    const nlohmann::json j = {{"scores", scores}};
    const std::string failed =
        DurableFile::Replace(file_, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    if (!failed.empty()) {
        Log::Warning("Leaderboard couldn't be saved to " + failed);
        return false;
    }
    return true;
}

void LocalGamesService::ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) {
    (void)leaderboardId;  // one leaderboard
    if (!signedIn_) {
        Complete(std::move(done), false);
        return;
    }
    if (!readable_) {
        // The unreadable file is replaced; this score counts as not posted, so it is kept
        // for the next sign-in like any failed post.
        readable_ = SaveEntries(entries_);
        Complete(std::move(done), false);
        return;
    }
    if (score < 0 || score > kMaxScore) {
        Complete(std::move(done), false);
        return;
    }
    std::vector<Entry> entries = entries_;
    entries.push_back(Entry{name_, score, false});
    // Highest first; equal scores keep their order of arrival.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    if (entries.size() > kKeptEntries) entries.resize(kKeptEntries);
    const bool saved = SaveEntries(entries);
    if (saved) entries_ = std::move(entries);  // a failed save is a failed post: it comes back later
    Complete(std::move(done), saved);
}

void LocalGamesService::ShowLeaderboard(std::string_view leaderboardId) {
    (void)leaderboardId;
    showRequested_ = true;
}

std::vector<LocalGamesService::Entry> LocalGamesService::Top(std::size_t count) const {
    std::vector<Entry> entries(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries_.size())));
    for (Entry& e : entries) e.own = e.name == name_;
    return entries;
}
