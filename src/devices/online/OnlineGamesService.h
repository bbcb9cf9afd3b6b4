#pragma once
// The online leaderboard as a games service: the player registers once (the server hands out
// a token, kept in the settings file), every score goes to the server with the replay of the
// game that made it, and the leaderboard screen shows the server's top ten, the player's own
// rank and the scores the server is still checking.
//
// Nothing here waits on the network: requests go to a LeaderboardClient (a worker thread) and
// the answers are taken in after a frame (TakeAnswers), so the game sees them a frame later,
// like any service's. When they come in is a value from outside: the tap records how many came
// in after each frame, and a replay hands the same counts back. Played back, the service
// sends nothing at all and the replay's answers stand in for the server's.
//
// What the game sees (signed in or not, each completion's success) follows from those answers
// alone; the name the player chose lives in the settings, so renaming never waits either.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/online/LeaderboardClient.h"
#include "devices/online/LeaderboardUrl.h"
#include "platform/GamesService.h"

class SettingsStore;

class OnlineGamesService : public GamesService {
public:
    static constexpr const char* kUrlKey = "leaderboard_url";
    // A PEM file of the certificates an https leaderboard's may be signed by (a server with a
    // certificate of its own); unset: the system's.
    static constexpr const char* kTrustedCertificatesKey = "leaderboard_ca_file";
    static constexpr const char* kTokenKey = "leaderboard_token";
    static constexpr const char* kPlayerIdKey = "leaderboard_player_id";
    // Scores the server was still checking ("submission:score,..."), asked after in the next
    // run too.
    static constexpr const char* kPendingKey = "leaderboard_pending";
    static constexpr std::size_t kPendingKept = 20;
    static constexpr const char* kNameKey = "player_name";
    static constexpr const char* kDefaultName = "Player";
    static constexpr std::size_t kNameCharacters = 24;
    static constexpr std::size_t kShown = 10;
    // Replays of scores that could not be posted, kept for their re-post (the best few).
    static constexpr const char* kUnsentFolder = "unsent-scores";
    static constexpr std::size_t kUnsentKept = 10;
    // How often a score the server is still checking is asked after, in seconds.
    static constexpr double kStatusPollSeconds = 0.5;

    // `replaying`: a replay plays back; nothing is sent until SetReplaying(false).
    OnlineGamesService(SettingsStore& settings, std::filesystem::path dataDir, LeaderboardUrl url, bool replaying,
                       OnlineTiming timing = {});
    ~OnlineGamesService() override;

    // The replay of the run so far, asked for after the frame in which a score was reported.
    void SetReplaySource(std::function<std::optional<std::string>()> source) { replaySource_ = std::move(source); }
    // From playing back to live (a resumed game goes on): what the replay left unanswered
    // is sent now.
    void SetReplaying(bool replaying);

    void Activate() override {}
    bool IsSignedIn() const override { return signedIn_; }
    // Registers when the settings hold no token yet; with one, signs in without asking.
    void SignIn(Completion done) override;
    // Succeeds when the server took the score for checking (202); fails when it could not be
    // reached after its retries, refused it, or there was no replay to send with it.
    void ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) override;
    void ShowLeaderboard(std::string_view leaderboardId) override;

    bool LeaderboardRequested() const override { return showRequested_; }
    void CloseLeaderboard() override { showRequested_ = false; }
    std::vector<LeaderboardEntry> Top(std::size_t count) const override;
    std::string PlayerName() const override;
    // Kept in the settings at once; the server hears of it in the background.
    void SetPlayerName(std::string name) override;
    std::optional<LeaderboardEntry> OwnEntry() const override { return own_; }
    std::size_t PendingScores() const override { return checking_.size(); }
    std::uint64_t LeaderboardRevision() const override { return revision_; }

    const LeaderboardUrl& Url() const { return url_; }
    // A name as the server takes it: one line, printable, trimmed, at most 24 characters.
    static std::string CleanName(std::string_view name);

protected:
    void TakeAnswers(std::int64_t frame, OutsideTap* tap) override;

private:
    // A request the game waits on (a sign-in or a score), answered in the order made.
    struct Call {
        enum class Kind { SignIn, Post } kind = Kind::SignIn;
        Completion done;
        std::int64_t score = 0;
        std::string board;
        std::int64_t madeAt = 0;  // the frame it was made in
        bool sent = false;
        std::uint64_t requestId = 0;
        std::optional<OnlineAnswer> answer;
        std::string replay;  // what was posted with the score, kept until the answer
    };
    // What a request the game does not wait on was for.
    struct Errand {
        enum class Kind { Board, Status, Rename, Resend } kind = Kind::Board;
        std::int64_t submission = 0;
        std::string board;  // Resend: the kept replay's folder, score and file
        std::int64_t score = 0;
        std::filesystem::path file;
    };
    struct Checking {
        std::int64_t submission = 0;
        std::int64_t score = 0;
    };

    LeaderboardClient& Client();
    std::uint64_t Send(std::string method, std::string path, std::string body, bool withToken);
    void SendCall(Call& call);
    void Answered(Call& call, const OnlineAnswer& answer);
    void Errands(const OnlineAnswer& answer, const Errand& errand);
    void FetchBoard();
    void PollChecking();
    void Unreachable(const OnlineAnswer& answer, const std::string& what);
    bool Succeeded(const Call& call) const;

    // Kept replays of scores that did not get through, one folder per board.
    void LoadPending();
    void SavePending();

    std::filesystem::path UnsentFolder(const std::string& board) const;
    std::filesystem::path UnsentFile(const std::string& board, std::int64_t score) const;
    std::optional<std::string> TakeUnsent(const std::string& board, std::int64_t score);
    void KeepUnsent(const std::string& board, std::int64_t score, const std::string& replay);
    // After the first sign-in of a run: every kept replay goes out again (a game may have
    // closed while its score was on the way).
    void ResendKept();
    void Resent(const OnlineAnswer& answer, const Errand& errand);
    void Accepted(std::int64_t score, const OnlineAnswer& answer);

    SettingsStore& settings_;
    std::filesystem::path dataDir_;
    LeaderboardUrl url_;
    OnlineTiming timing_;
    bool replaying_;
    std::unique_ptr<LeaderboardClient> client_;  // made at the first request that goes out
    std::function<std::optional<std::string>()> replaySource_;

    std::deque<Call> calls_;
    std::map<std::uint64_t, Errand> errands_;
    std::uint64_t nextRequest_ = 1;
    std::int64_t lastFrame_ = 0;
    bool signedIn_ = false;
    bool showRequested_ = false;
    std::string board_;  // the board last shown or posted to

    std::vector<LeaderboardEntry> top_;
    std::optional<LeaderboardEntry> own_;
    std::vector<Checking> checking_;
    bool statusInFlight_ = false;
    double nextStatusPoll_ = 0.0;  // steady clock, seconds
    std::uint64_t revision_ = 0;
    bool warned_ = false;  // one warning a run for a server that cannot be reached
    bool resentKept_ = false;
    // Kept replays sent again in this run (board, score): the request still out, or its status.
    std::map<std::pair<std::string, std::int64_t>, std::uint64_t> resending_;
    std::map<std::pair<std::string, std::int64_t>, int> resent_;
};
