#include "devices/local/LocalGamesService.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/DurableFile.h"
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

// The entries of a leaderboard file, or nothing when it is not one.
std::optional<std::vector<LeaderboardEntry>> ParseEntries(const std::string& bytes) {
    const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (!j.is_object() || !j.contains("scores") || !j["scores"].is_array()) return std::nullopt;
    std::vector<LeaderboardEntry> entries;
    for (const auto& e : j["scores"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("score") ||
            !e["score"].is_number_integer())
            return std::nullopt;
        entries.push_back(LeaderboardEntry{e["name"].get<std::string>(), e["score"].get<std::int64_t>(), false});
    }
    return entries;
}
}  // namespace

LocalGamesService::LocalGamesService(SettingsStore& settings, std::filesystem::path dataDir)
    : settings_(settings), file_(std::move(dataDir) / "leaderboard.json") {
    LoadProfile();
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
    const DurableFile::ReadResult read = DurableFile::Load(file_, bytes);
    if (read == DurableFile::ReadResult::Missing) return true;
    if (read == DurableFile::ReadResult::Read)
        if (auto parsed = ParseEntries(bytes)) {
            entries = std::move(*parsed);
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
    std::vector<Entry> entries;
    if (!LoadEntries(entries)) {
        // The unreadable file is replaced; this score counts as not posted, so it is kept
        // for the next sign-in like any failed post.
        SaveEntries(entries);
        Complete(std::move(done), false);
        return;
    }
    entries.push_back(Entry{name_, score, false});
    // Highest first; equal scores keep their order of arrival.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    if (entries.size() > kKeptEntries) entries.resize(kKeptEntries);
    Complete(std::move(done), SaveEntries(entries));
}

void LocalGamesService::ShowLeaderboard(std::string_view leaderboardId) {
    (void)leaderboardId;
    showRequested_ = true;
}

std::vector<LocalGamesService::Entry> LocalGamesService::Top(std::size_t count) const {
    // Read only: an unreadable file is dealt with by the next report.
    std::vector<Entry> entries;
    std::string bytes;
    if (DurableFile::Load(file_, bytes) == DurableFile::ReadResult::Read)
        if (auto parsed = ParseEntries(bytes)) entries = std::move(*parsed);
    if (entries.size() > count) entries.resize(count);
    for (Entry& e : entries) e.own = e.name == name_;
    return entries;
}
