#include "app/RunSetup.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "devices/online/OnlineGamesService.h"
#include "platform/JsonLimits.h"

// The replay's header from the data folder as it is before the engine opens it: shared by the
// desktop and the page, which both record while posting online.
namespace {
std::string ReadIfThere(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

std::string ConfiguredLeaderboardUrl(const RunOptions& options, const std::filesystem::path& dataDir) {
    if (!options.leaderboardUrl.empty()) return options.leaderboardUrl;
    const std::optional<nlohmann::json> j = JsonLimits::Parse(ReadIfThere(dataDir / "settings.json"));
    if (!j || !j->is_object()) return {};
    const auto at = j->find(OnlineGamesService::kUrlKey);
    return at != j->end() && at->is_string() ? at->get<std::string>() : std::string();
}

namespace {
// A replay leaves the data folder and may be sent to the leaderboard: it never holds the
// token. It does say which leaderboard the run posted to, so that playing it back takes the
// online service's answers the way they were recorded.
std::string SettingsForReplay(std::string bytes, const std::string& leaderboardUrl) {
    std::optional<nlohmann::json> j = JsonLimits::Parse(bytes.empty() ? std::string("{}") : bytes);
    if (!j || !j->is_object()) return bytes;  // the engine will keep it aside; played back the same
    const bool secret = j->contains(OnlineGamesService::kTokenKey) || j->contains(OnlineGamesService::kPlayerIdKey) ||
                        j->contains(OnlineGamesService::kPendingKey);
    const bool named = leaderboardUrl.empty() || j->value(OnlineGamesService::kUrlKey, std::string()) == leaderboardUrl;
    if (!secret && named) return bytes;
    j->erase(OnlineGamesService::kTokenKey);
    j->erase(OnlineGamesService::kPlayerIdKey);
    j->erase(OnlineGamesService::kPendingKey);
    if (!leaderboardUrl.empty()) (*j)[OnlineGamesService::kUrlKey] = leaderboardUrl;
    return j->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
}  // namespace

ReplayHeader MakeReplayHeader(const RunOptions& options, const EngineOptions& engineOptions) {
    ReplayHeader header;
    header.gameVersion = SHUNT_VERSION;
    header.seed = options.seed;
    header.fps = options.fps;
    header.settingsFile = SettingsForReplay(ReadIfThere(engineOptions.dataDir / std::filesystem::path("settings.json")),
                                            ConfiguredLeaderboardUrl(options, engineOptions.dataDir));
    header.leaderboardFile = ReadIfThere(engineOptions.dataDir / std::filesystem::path("leaderboard.json"));
    return header;
}

