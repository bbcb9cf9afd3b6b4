#include "devices/local/LocalGamesService.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/DurableFile.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace {
constexpr const char* kNameKey = "player_name";

std::string CleanName(std::string name) {
    // One line, printable, and short enough for the leaderboard screen.
    std::string out;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 24) out.resize(24);
    return out;
}
}  // namespace

LocalGamesService::LocalGamesService(SettingsStore& settings, std::filesystem::path dataDir)
    : settings_(settings), file_(std::move(dataDir) / "leaderboard.json") {}

void LocalGamesService::Activate() {
    if (signedIn_) return;
    name_ = CleanName(settings_.GetString(kNameKey, ""));
    if (name_.empty()) {
        // The first run asks nothing: a default profile, renamed on the leaderboard screen.
        name_ = kDefaultName;
        settings_.SetString(kNameKey, name_);
    }
    signedIn_ = true;
}

void LocalGamesService::SignIn(Completion done) {
    Activate();
    Complete(std::move(done), signedIn_);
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
    if (read == DurableFile::ReadResult::Read) {
        const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
        if (j.is_object() && j.contains("scores") && j["scores"].is_array()) {
            bool ok = true;
            for (const auto& e : j["scores"]) {
                if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("score") ||
                    !e["score"].is_number_integer()) {
                    ok = false;
                    break;
                }
                entries.push_back(Entry{e["name"].get<std::string>(), e["score"].get<std::int64_t>()});
            }
            if (ok) return true;
        }
    }
    entries.clear();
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
    entries.push_back(Entry{name_, score});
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
    std::vector<Entry> entries;
    std::string bytes;
    if (DurableFile::Load(file_, bytes) == DurableFile::ReadResult::Read) {
        const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
        if (j.is_object() && j.contains("scores") && j["scores"].is_array())
            for (const auto& e : j["scores"])
                if (e.is_object() && e.value("name", nlohmann::json()).is_string() &&
                    e.value("score", nlohmann::json()).is_number_integer())
                    entries.push_back(Entry{e["name"].get<std::string>(), e["score"].get<std::int64_t>()});
    }
    if (entries.size() > count) entries.resize(count);
    return entries;
}
