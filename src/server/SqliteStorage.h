#pragma once
// The embedded back end: one file, WAL mode (readers never wait for the writer), and
// synchronous=FULL so that a commit is on the disk when it returns: a 202 is never lost to a
// power cut. A small pool of connections; writes take the lock up front (BEGIN IMMEDIATE).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/Storage.h"

struct sqlite3;

class SqliteStorage : public Storage {
public:
    SqliteStorage(const std::string& path, int connections);
    ~SqliteStorage() override;

    std::string Kind() const override { return "sqlite"; }
    std::int64_t CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowMs) override;
    std::optional<PlayerRecord> PlayerByToken(const std::string& tokenHash) override;
    void RenamePlayer(std::int64_t playerId, const std::string& name) override;
    std::int64_t AddSubmission(std::int64_t playerId, const std::string& board, std::int64_t score,
                               const std::string& replay, std::int64_t nowMs) override;
    std::optional<SubmissionRecord> Submission(std::int64_t id) override;
    BoardView Board(const std::string& board, std::int64_t limit, std::optional<std::int64_t> around) override;
    std::int64_t PendingJobs() override;
    void Ping() override;
    std::unique_ptr<JobQueue> OpenJobQueue() override;
    int SchemaVersion() override;

    class Connection;
    // A connection borrowed from the pool for one call.
    class Lease {
    public:
        Lease(SqliteStorage& owner, std::unique_ptr<Connection> conn);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_.get(); }

    private:
        SqliteStorage& owner_;
        std::unique_ptr<Connection> conn_;
    };
    Lease Borrow();

private:
    friend class SqliteJobQueue;
    void Migrate();

    std::string path_;
    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<Connection>> pool_;
    // Jobs this process's workers hold: SQLite is one machine's, so taking is done here.
    std::mutex takenMutex_;
    std::set<std::int64_t> taken_;
};
