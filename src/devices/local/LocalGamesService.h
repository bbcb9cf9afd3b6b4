#pragma once
// The desktop stand-in for a phone games service: the local player is signed in once a
// profile exists (the first run makes one with a default name), scores go to a leaderboard
// file in the data folder, written crash-safely, and the leaderboard is shown in the game.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/GamesService.h"

class SettingsStore;

class LocalGamesService : public GamesService {
public:
    struct Entry {
        std::string name;
        std::int64_t score = 0;
    };
    static constexpr const char* kDefaultName = "Player";
    static constexpr std::size_t kKeptEntries = 100;

    LocalGamesService(SettingsStore& settings, std::filesystem::path dataDir);

    void Activate() override;
    bool IsSignedIn() const override { return signedIn_; }
    void SignIn(Completion done) override;
    void ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) override;
    void ShowLeaderboard(std::string_view leaderboardId) override;

    // The in-game leaderboard screen reads these.
    bool LeaderboardRequested() const { return showRequested_; }
    void CloseLeaderboard() { showRequested_ = false; }
    std::vector<Entry> Top(std::size_t count) const;
    const std::string& PlayerName() const { return name_; }
    void SetPlayerName(std::string name);
    const std::filesystem::path& File() const { return file_; }

private:
    // False when the file could not be read (it is then kept aside and replaced).
    bool LoadEntries(std::vector<Entry>& entries);
    bool SaveEntries(const std::vector<Entry>& entries);

    SettingsStore& settings_;
    std::filesystem::path file_;
    std::string name_;
    bool signedIn_ = false;
    bool showRequested_ = false;
};
