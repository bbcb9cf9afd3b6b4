#pragma once
// The games service the leaderboard talks to: sign-in, score reports, the leaderboard screen.
// Completions arrive on the frame loop's thread, a frame or more after the request, never
// inside it: implementations queue them and the engine delivers them after each frame.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OutsideTap;

// One line of a leaderboard as the game shows it.
struct LeaderboardEntry {
    std::string name;
    std::int64_t score = 0;
    bool own = false;  // posted by the local player
    std::int64_t rank = 0;  // as the service ranks it; 0: by its place in the list
};

class GamesService {
public:
    using Completion = std::function<void(bool success)>;
    virtual ~GamesService();

    virtual void Activate() = 0;
    virtual bool IsSignedIn() const = 0;
    virtual void SignIn(Completion done) = 0;
    virtual void ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) = 0;
    virtual void ShowLeaderboard(std::string_view leaderboardId) = 0;

    // For a service whose leaderboard the game draws itself. A service that shows its own
    // screen keeps these defaults: nothing is ever requested, nothing listed, no name.
    virtual bool LeaderboardRequested() const { return false; }
    virtual void CloseLeaderboard() {}
    // The best `count` entries, highest first.
    virtual std::vector<LeaderboardEntry> Top(std::size_t /*count*/) const { return {}; }
    virtual std::string PlayerName() const { return {}; }
    virtual void SetPlayerName(std::string /*name*/) {}
    // A shared leaderboard: the player's own place on it (when ranked), how many of the
    // player's scores are still being checked, and a number that changes whenever any of
    // what the screen shows has changed, so that an open screen can redraw.
    virtual std::optional<LeaderboardEntry> OwnEntry() const { return std::nullopt; }
    virtual std::size_t PendingScores() const { return 0; }
    virtual std::uint64_t LeaderboardRevision() const { return 0; }

    // Called by the engine after every frame: delivers the completions that are due.
    // A tap may change the answers (a replay delivers what was recorded).
    void DeliverDue(std::int64_t frame, OutsideTap* tap = nullptr);
    std::size_t PendingCompletions() const { return pending_.size(); }

protected:
    // Queues a completion; it is delivered after the frame that follows this one.
    void Complete(Completion done, bool success);
    // Called first thing after every frame, before the due completions are delivered: a
    // service whose answers come from elsewhere takes them in here (through `tap`, which
    // records or replays when they came).
    virtual void TakeAnswers(std::int64_t /*frame*/, OutsideTap* /*tap*/) {}

private:
    struct Pending {
        std::int64_t madeAt;
        Completion done;
        bool success;
    };
    std::vector<Pending> pending_;
    std::int64_t lastDelivered_ = 0;
};
