#pragma once
// The shared back end: several server processes, on one machine or many, use one PostgreSQL
// database. A verification worker takes a job row with FOR UPDATE SKIP LOCKED and keeps its
// transaction open while it replays: no two workers anywhere take the same job, and a worker
// that dies (kill -9, a lost machine) drops its connection, which frees the job for another.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/connection>

#include "server/Storage.h"

class PostgresStorage : public Storage {
public:
    PostgresStorage(const std::string& url, int connections);
    ~PostgresStorage() override;

    std::string Kind() const override { return "postgresql"; }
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

    const std::string& Url() const { return url_; }
    // Runs `work` with a pooled connection; a broken one is dropped and made anew next time.
    // Database errors come out as StorageError.
    template <typename F>
    auto With(F&& work) -> decltype(work(std::declval<pqxx::connection&>()));

private:
    void Migrate();
    std::unique_ptr<pqxx::connection> Acquire();
    void Return(std::unique_ptr<pqxx::connection> conn);

    std::string url_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int open_ = 0;
    int max_ = 1;
};
