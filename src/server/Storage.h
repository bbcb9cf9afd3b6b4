#pragma once
// Where the leaderboard lives: players, submissions with their replays, the verification jobs
// and each player's best per board. Two back ends behind this interface: SQLite (one machine)
// and PostgreSQL (several server processes sharing the database and the verification work).
// Every method is safe from several threads; a failing database throws StorageError.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PlayerRecord {
    std::int64_t id = 0;
    std::string name;
};

struct SubmissionRecord {
    std::int64_t id = 0;
    std::int64_t playerId = 0;
    std::string board;
    std::int64_t score = 0;
    std::string status;  // pending, accepted, rejected
    std::string reason;
    std::int64_t createdMs = 0;
};

struct BoardEntry {
    std::int64_t rank = 0;
    std::int64_t playerId = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t dateMs = 0;
    bool operator==(const BoardEntry&) const = default;
};

struct BoardView {
    std::int64_t total = 0;
    std::vector<BoardEntry> top;
    std::optional<BoardEntry> player;
    std::vector<BoardEntry> around;  // the player and up to kAroundSpan either side
};
inline constexpr std::int64_t kAroundSpan = 2;

// A submission taken for verification.
struct Job {
    std::int64_t submissionId = 0;
    std::int64_t playerId = 0;
    std::string board;
    std::int64_t score = 0;
    std::int64_t createdMs = 0;
    std::string replay;
};

struct Verdict {
    bool accepted = false;
    std::string reason;  // why it was rejected
};

// One verification worker's way to the jobs. A job taken is nobody else's until it is
// finished, or until its taker dies (then it is free again: nothing is lost).
class JobQueue {
public:
    virtual ~JobQueue() = default;
    virtual std::optional<Job> Take() = 0;
    // Stores the verdict, ranks an accepted score, and drops the job, all at once. False
    // when the submission had already been decided (it is then left as it was).
    virtual bool Finish(const Job& job, const Verdict& verdict, std::int64_t nowMs) = 0;
    // Lets go of a taken job without a verdict (the worker is stopping).
    virtual void Release(const Job& job) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;
    // "sqlite" or "postgresql".
    virtual std::string Kind() const = 0;
    virtual std::int64_t CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowMs) = 0;
    virtual std::optional<PlayerRecord> PlayerByToken(const std::string& tokenHash) = 0;
    virtual void RenamePlayer(std::int64_t playerId, const std::string& name) = 0;
    virtual std::int64_t AddSubmission(std::int64_t playerId, const std::string& board, std::int64_t score,
                                       const std::string& replay, std::int64_t nowMs) = 0;
    virtual std::optional<SubmissionRecord> Submission(std::int64_t id) = 0;
    // Best first; ties by the earlier date, then the earlier submission.
    virtual BoardView Board(const std::string& board, std::int64_t limit, std::optional<std::int64_t> around) = 0;
    // Jobs not yet finished, across every process sharing the database.
    virtual std::int64_t PendingJobs() = 0;
    // Throws when the database does not answer.
    virtual void Ping() = 0;
    virtual std::unique_ptr<JobQueue> OpenJobQueue() = 0;
    // The schema version after the migrations ran.
    virtual int SchemaVersion() = 0;
};

// `sqlite:PATH` or `postgresql://...` (also `postgres://`). Opens, applies the migrations;
// throws StorageError with one line when it cannot.
std::unique_ptr<Storage> OpenStorage(const std::string& url, int connections);
