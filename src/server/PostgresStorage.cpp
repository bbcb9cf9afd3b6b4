/*
 * Keeps players, submissions, best scores and verification jobs in PostgreSQL through libpqxx. The
 * storage methods hand a lambda to With, which borrows a connection from a pool capped at max_,
 * runs the lambda on it and gives it back, turning database errors into StorageError. The job
 * queue stays outside that pool: it owns one connection, whose open transaction is the claim on a
 * job. AddSubmission writes a submission with its job, Take locks the job, and Finish stores the
 * verdict, updates best and deletes the job in one commit.
 */
#include "server/PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>

#include "server/Migrations.h"

namespace {
// The shared statements are written with '?': PostgreSQL numbers its parameters.
std::string Numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        // Each '?' counts, even one inside a quoted literal, so shared SQL may use it for
        // parameters only. The five in kUpsertBest become $1 to $5 in the order they stand.
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

// Any key, as long as every server process of this game uses the same one.
constexpr std::int64_t kMigrationLock = 0x5348554e54;  // "SHUNT"

std::string OneLine(const std::exception& e) {
    std::string text = e.what();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return "postgresql: " + text;
}

// Entry reads these columns by position, and the ORDER BY must agree with the comparison that
// counts the rank in Board, or a player's rank and row would part.
const std::string kRanked =
    "SELECT b.player_id, p.name, b.score, b.achieved_ms FROM best b JOIN players p ON p.id = b.player_id "
    "WHERE b.board = $1 ORDER BY b.score DESC, b.achieved_ms ASC, b.submission_id ASC LIMIT $2 OFFSET $3";

BoardEntry Entry(const pqxx::row& row, std::int64_t rank) {
    return BoardEntry{rank, row[0].as<std::int64_t>(), row[1].as<std::string>(), row[2].as<std::int64_t>(),
                      row[3].as<std::int64_t>()};
}
}  // namespace

std::unique_ptr<pqxx::connection> PostgresStorage::Acquire() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return !idle_.empty() || open_ < max_; });
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return conn;
    }
    // open_ counts connections lent, idle or being opened. The slot is claimed before the lock is
    // let go, so threads connecting at once cannot pass max_, and a slow connect does not hold up
    // the others at the mutex.
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<pqxx::connection>(url_);
    } catch (const std::exception& e) {
        {
            std::lock_guard relock(mutex_);
            --open_;
        }
        free_.notify_one();
        throw StorageError(OneLine(e));
    }
}

void PostgresStorage::Return(std::unique_ptr<pqxx::connection> conn) {
    {
        std::lock_guard lock(mutex_);
        // A null or closed connection is not pooled; its slot is freed instead, so the waiter
        // woken below can open a new one.
        if (conn && conn->is_open())
            idle_.push_back(std::move(conn));
        else
            --open_;
    }
    free_.notify_one();
}

template <typename F>
auto PostgresStorage::With(F&& work) -> decltype(work(std::declval<pqxx::connection&>())) {
    // Outside the try: a failing Acquire has already undone its own count, and a Return after it
    // would lower open_ twice.
    std::unique_ptr<pqxx::connection> conn = Acquire();
    try {
        if constexpr (std::is_void_v<decltype(work(*conn))>) {
            work(*conn);
            Return(std::move(conn));
        } else {
            // The lambda's transaction ends inside work, so the connection is idle again before
            // Return offers it to another thread.
            auto result = work(*conn);
            Return(std::move(conn));
            return result;
        }
    } catch (const pqxx::broken_connection& e) {
        conn.reset();
        Return(nullptr);
        throw StorageError(OneLine(e));
    } catch (const StorageError&) {
        Return(std::move(conn));
        throw;
    } catch (const std::exception& e) {
        Return(std::move(conn));
        throw StorageError(OneLine(e));
    }
}

// At least one connection, as with max_ 0 Acquire would wait for ever. They open on demand, the
// first of them for Migrate, so an unreachable database makes the constructor throw.
PostgresStorage::PostgresStorage(const std::string& url, int connections) : url_(url), max_(std::max(1, connections)) {
    Migrate();
}

PostgresStorage::~PostgresStorage() = default;

void PostgresStorage::Migrate() {
    With([](pqxx::connection& conn) {
        for (const Migration& m : Migrations(Dialect::Postgres)) {
            // One transaction per step: the advisory lock lasts until the transaction ends, so it
            // is taken anew for each step, before the table is created or looked at.
            pqxx::work tx(conn);
            // Processes starting together take turns; the second finds the step done.
            tx.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
            tx.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)");
            if (!tx.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", m.version).empty()) {
                tx.commit();
                continue;
            }
            // PostgreSQL rolls back schema changes too, so a step that fails half way leaves
            // neither its tables nor its version row, and is tried again at the next start.
            for (const std::string& sql : m.statements) tx.exec(sql);
            tx.exec_params("INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, $2)", m.version, NowMs());
            tx.commit();
        }
    });
}

int PostgresStorage::SchemaVersion() {
    return With([](pqxx::connection& conn) {
        pqxx::work tx(conn);
        return tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    });
}

std::int64_t PostgresStorage::CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowMs) {
    return With([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        const auto id = tx.exec_params1("INSERT INTO players (name, token_hash, created_ms) VALUES ($1, $2, $3) RETURNING id",
                                        name, tokenHash, nowMs)[0]
                            .as<std::int64_t>();
        tx.commit();
        return id;
    });
}

std::optional<PlayerRecord> PostgresStorage::PlayerByToken(const std::string& tokenHash) {
    return With([&](pqxx::connection& conn) -> std::optional<PlayerRecord> {
        pqxx::read_transaction tx(conn);
        const pqxx::result r = tx.exec_params("SELECT id, name FROM players WHERE token_hash = $1", tokenHash);
        if (r.empty()) return std::nullopt;
        return PlayerRecord{r[0][0].as<std::int64_t>(), r[0][1].as<std::string>()};
    });
}

void PostgresStorage::RenamePlayer(std::int64_t playerId, const std::string& name) {
    With([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        tx.exec_params("UPDATE players SET name = $1 WHERE id = $2", name, playerId);
        tx.commit();
    });
}

std::int64_t PostgresStorage::AddSubmission(std::int64_t playerId, const std::string& board, std::int64_t score,
                                            const std::string& replay, std::int64_t nowMs) {
    return With([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        const auto id = tx.exec_params1(
                              "INSERT INTO submissions (player_id, board, score, replay, status, reason, created_ms) "
                              "VALUES ($1, $2, $3, $4, 'pending', '', $5) RETURNING id",
                              playerId, board, score, pqxx::binarystring(replay), nowMs)[0]
                            .as<std::int64_t>();
        // In the same transaction as the submission, so none is left pending without a job to
        // verify it.
        tx.exec_params("INSERT INTO jobs (submission_id) VALUES ($1)", id);
        tx.commit();
        return id;
    });
}

std::optional<SubmissionRecord> PostgresStorage::Submission(std::int64_t id) {
    return With([&](pqxx::connection& conn) -> std::optional<SubmissionRecord> {
        pqxx::read_transaction tx(conn);
        const pqxx::result r = tx.exec_params(
            "SELECT id, player_id, board, score, status, reason, created_ms FROM submissions WHERE id = $1", id);
        if (r.empty()) return std::nullopt;
        const pqxx::row row = r[0];
        return SubmissionRecord{row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), row[2].as<std::string>(),
                                row[3].as<std::int64_t>(), row[4].as<std::string>(), row[5].as<std::string>(),
                                row[6].as<std::int64_t>()};
    });
}

BoardView PostgresStorage::Board(const std::string& board, std::int64_t limit, std::optional<std::int64_t> around) {
    return With([&](pqxx::connection& conn) {
        // One snapshot for the count, the top and the rank.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(conn);
        BoardView view;
        view.total = tx.exec_params1("SELECT COUNT(*) FROM best WHERE board = $1", board)[0].as<std::int64_t>();
        for (const pqxx::row& row : tx.exec_params(kRanked, board, limit, std::int64_t{0}))
            view.top.push_back(Entry(row, static_cast<std::int64_t>(view.top.size()) + 1));
        if (around) {
            const pqxx::result mine = tx.exec_params(
                "SELECT score, achieved_ms, submission_id FROM best WHERE board = $1 AND player_id = $2", board, *around);
            if (!mine.empty()) {
                const auto score = mine[0][0].as<std::int64_t>();
                const auto achieved = mine[0][1].as<std::int64_t>();
                const auto submission = mine[0][2].as<std::int64_t>();
                // The rank is one more than the number of entries that beat this one, ties going
                // to the earlier time and then to the lower submission id.
                const std::int64_t rank =
                    tx.exec_params1("SELECT COUNT(*) FROM best WHERE board = $1 AND (score > $2 OR (score = $2 AND "
                                    "(achieved_ms < $3 OR (achieved_ms = $3 AND submission_id < $4))))",
                                    board, score, achieved, submission)[0]
                        .as<std::int64_t>() +
                    1;
                // The window is cut at the top of the board. Were kAroundSpan 5, rank 3 would give
                // first 1 and a limit of 3 + 5 - 1 + 1 = 8 rows from offset 0, and rank 20 would
                // give first 15 and 11 rows from offset 14.
                const std::int64_t first = std::max<std::int64_t>(1, rank - kAroundSpan);
                std::int64_t r = first;
                for (const pqxx::row& row : tx.exec_params(kRanked, board, rank + kAroundSpan - first + 1, first - 1)) {
                    BoardEntry e = Entry(row, r++);
                    if (e.rank == rank) view.player = e;
                    view.around.push_back(std::move(e));
                }
            }
        }
        tx.commit();
        return view;
    });
}

std::int64_t PostgresStorage::PendingJobs() {
    return With([](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        return tx.exec("SELECT COUNT(*) FROM jobs")[0][0].as<std::int64_t>();
    });
}

void PostgresStorage::Ping() {
    With([](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        tx.exec("SELECT 1");
    });
}

namespace {
// One worker's hold on the jobs table. tx_ is set from a successful Take until Finish or Release,
// and one of these must come before the next Take, because pqxx allows a connection one
// transaction at a time. The connection is opened at the first Take and again after a Drop.
class PostgresJobQueue : public JobQueue {
public:
    explicit PostgresJobQueue(std::string url) : url_(std::move(url)) {}

    std::optional<Job> Take() override {
        try {
            if (!conn_ || !conn_->is_open()) conn_ = std::make_unique<pqxx::connection>(url_);
            tx_ = std::make_unique<pqxx::work>(*conn_);
            // OF j locks the job row alone and leaves the submission free; SKIP LOCKED passes over
            // rows that other workers hold instead of waiting for them.
            const pqxx::result r = tx_->exec(
                "SELECT j.submission_id, s.player_id, s.board, s.score, s.created_ms, s.replay FROM jobs j "
                "JOIN submissions s ON s.id = j.submission_id ORDER BY j.submission_id LIMIT 1 "
                "FOR UPDATE OF j SKIP LOCKED");
            if (r.empty()) {
                tx_->abort();
                tx_.reset();
                return std::nullopt;
            }
            const pqxx::row row = r[0];
            // tx_ stays open past this return: the row lock it holds is the claim on the job.
            return Job{row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), row[2].as<std::string>(),
                       row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), pqxx::binarystring(row[5]).str()};
        } catch (const std::exception& e) {
            Drop();
            throw StorageError(OneLine(e));
        }
    }

    bool Finish(const Job& job, const Verdict& verdict, std::int64_t nowMs) override {
        if (!tx_) throw StorageError("postgresql: no job taken");
        try {
            // The status test lets a submission be decided once; when it matches no row, best is
            // left alone but the job is still deleted.
            const pqxx::result updated = tx_->exec_params(
                "UPDATE submissions SET status = $1, reason = $2, verified_ms = $3 WHERE id = $4 AND status = 'pending' "
                "RETURNING id",
                std::string(verdict.accepted ? "accepted" : "rejected"), verdict.reason, nowMs, job.submissionId);
            const bool decided = !updated.empty();
            // createdMs becomes achieved_ms, so a tie goes by when the score was sent in and not
            // by when a worker got to it.
            if (decided && verdict.accepted)
                tx_->exec_params(Numbered(kUpsertBest), job.board, job.playerId, job.score, job.submissionId,
                                 job.createdMs);
            tx_->exec_params("DELETE FROM jobs WHERE submission_id = $1", job.submissionId);
            tx_->commit();
            tx_.reset();
            return decided;
        } catch (const std::exception& e) {
            Drop();
            throw StorageError(OneLine(e));
        }
    }

    void Release(const Job&) override {
        if (!tx_) return;
        try {
            // The rollback leaves the job row as it was and unlocks it for another Take.
            tx_->abort();
            tx_.reset();
        } catch (const std::exception&) {
            Drop();
        }
    }

private:
    void Drop() {
        // The transaction goes first because it refers to the connection. For the same reason tx_
        // is declared after conn_, members being destroyed in reverse order.
        tx_.reset();
        conn_.reset();
    }
    std::string url_;
    std::unique_ptr<pqxx::connection> conn_;
    std::unique_ptr<pqxx::work> tx_;
};
}  // namespace

std::unique_ptr<JobQueue> PostgresStorage::OpenJobQueue() { return std::make_unique<PostgresJobQueue>(url_); }
