#pragma once
// The desktop stand-in for a phone games service: signing in makes the local profile when
// there is none (a default name, nothing asked) and signs the player in; scores go to a
// leaderboard file in the data folder, written crash-safely, and the leaderboard is shown
// by the game itself (it asks LeaderboardRequested each frame).
//
// Activating only loads the profile: like a phone service, the player is signed out until a
// sign-in completes, so a score kept back by a failed post is re-posted once per run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/GamesService.h"

class SettingsStore;

class LocalGamesService : public GamesService {
public:
    using Entry = LeaderboardEntry;
    static constexpr const char* kDefaultName = "Player";
    static constexpr const char* kNameKey = "player_name";
    static constexpr std::size_t kKeptEntries = 100;
    // What a file of kept entries can hold and a score the game can reach; more is not ours.
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;
    static constexpr std::int64_t kMaxScore = 999'999'999;
    static constexpr std::size_t kNameCharacters = 24;

    // Reads the leaderboard file once, here: every name comes out printable and at most 24
    // characters (invalid UTF-8 and control characters replaced), entries sorted, at most
    // 100, and entries with a score outside 0 to kMaxScore dropped (one warning). A file that
    // is not a leaderboard is kept aside (one warning) and replaced by the next report.
    LocalGamesService(SettingsStore& settings, std::filesystem::path dataDir);

    void Activate() override;
    bool IsSignedIn() const override { return signedIn_; }
    // Succeeds (a frame later) unless the profile cannot be kept; the player counts as
    // signed in from that completion on.
    void SignIn(Completion done) override;
    void ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) override;
    void ShowLeaderboard(std::string_view leaderboardId) override;

    bool LeaderboardRequested() const override { return showRequested_; }
    void CloseLeaderboard() override { showRequested_ = false; }
    // Entries under the current player name are the player's own.
    std::vector<Entry> Top(std::size_t count) const override;
    std::string PlayerName() const override { return name_; }
    // Trimmed to one printable line of at most 24 bytes; an empty result keeps the old name.
    void SetPlayerName(std::string name) override;
    const std::filesystem::path& File() const { return file_; }

private:
    void LoadProfile();
    // False when the file could not be read (it is then kept aside).
    bool LoadEntries(std::vector<Entry>& entries);
    bool SaveEntries(const std::vector<Entry>& entries);

    std::vector<Entry> entries_;  // what the file holds
    bool readable_ = true;        // false until an unreadable file has been replaced
    SettingsStore& settings_;
    std::filesystem::path file_;
    std::string name_;
    bool signedIn_ = false;
    bool showRequested_ = false;
};
