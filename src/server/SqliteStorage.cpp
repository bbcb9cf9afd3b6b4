/*
 * Keeps players, submissions, best scores and jobs in one SQLite file. A fixed pool of connections
 * is opened at the start; a method borrows one as a Lease, prepares cached statements on it and,
 * where several statements belong together, wraps them in a Transaction. Each of these cleans up
 * in its destructor, so the Lease must be declared first: statements and transaction then end
 * before the connection goes back to the pool. Jobs are rows in the database, but which of them
 * are being worked on is known only in memory, in the storage's taken_ set.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <utility>

#include "server/Migrations.h"

namespace {
// Marks a string to be bound as a blob instead of text. It only points at the string, which has to
// live until Bind returns.
struct Blob {
    const std::string* bytes;
};
}  // namespace

// One SQLite handle with its prepared statements. It is opened with NOMUTEX, so only one thread
// may use it at a time, which holding a Lease ensures.
class SqliteStorage::Connection {
public:
    explicit Connection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            // SQLite can hand back a handle even when opening fails, and the destructor does not
            // run after a throwing constructor, so it is closed here, once the message has been
            // copied.
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        Exec("PRAGMA journal_mode=WAL");
        // FULL: the WAL is synced at every commit, so what was answered 202 survives a power cut.
        Exec("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, so each one in the pool has to turn it on.
        Exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        // Statements go before the handle: sqlite3_close refuses to close one that still has any.
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StorageError("sqlite: " + why);
        }
    }

    // A prepared statement, kept for the connection's life; bound by position.
    class Statement {
    public:
        // Borrows a cached sqlite3_stmt and rewinds it when done, ready for the next use. Two live
        // Statements with the same SQL on one connection would share that stmt and upset each
        // other's rows and parameters.
        Statement(Connection& conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {}
        ~Statement() {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement& Bind(std::int64_t v) {
            // Parameters count from 1, hence the increment first; the columns read by Int and Text
            // count from 0.
            Check(sqlite3_bind_int64(stmt_, ++index_, v));
            return *this;
        }
        Statement& Bind(const std::string& v) {
            // SQLITE_TRANSIENT has SQLite copy the bytes, so the string need not outlive this
            // call.
            Check(sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
            return *this;
        }
        Statement& Bind(Blob v) {
            Check(sqlite3_bind_blob(stmt_, ++index_, v.bytes->data(), static_cast<int>(v.bytes->size()), SQLITE_TRANSIENT));
            return *this;
        }
        // True while there is a row.
        bool Step() {
            const int rc = sqlite3_step(stmt_);
            if (rc == SQLITE_ROW) return true;
            if (rc == SQLITE_DONE) return false;
            throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(conn_.db_));
        }
        std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
        std::string Text(int col) {
            // The length comes from SQLite, not from a terminator, so a replay with zero bytes in
            // it is read whole. SQLite gives a null pointer for NULL and for an empty blob, and
            // both become an empty string.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, col));
            const int n = sqlite3_column_bytes(stmt_, col);
            return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
        }
        bool Null(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

    private:
        void Check(int rc) {
            if (rc != SQLITE_OK) throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(conn_.db_));
        }
        Connection& conn_;
        sqlite3_stmt* stmt_;
        int index_ = 0;
    };

    Statement Prepare(const std::string& sql) {
        // The SQL text is the key and entries stay until the connection closes, so values belong
        // in Bind: SQL with values written into it would add an entry for each.
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
            it = cache_.emplace(sql, stmt).first;
        }
        return Statement(*this, it->second);
    }

    // Belongs to this connection, so it must be read under the same Lease as the insert and before
    // another one.
    std::int64_t LastId() { return sqlite3_last_insert_rowid(db_); }
    int Changes() { return sqlite3_changes(db_); }

    // BEGIN IMMEDIATE (a writer) or DEFERRED (a reader); rolls back unless committed.
    class Transaction {
    public:
        // IMMEDIATE takes the write lock at the start. A deferred transaction that read first and
        // wrote later could fail because another writer had come between.
        Transaction(Connection& conn, bool write) : conn_(conn) { conn_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
        ~Transaction() {
            if (!done_) {
                // A destructor that threw while another error was unwinding would end the process,
                // so a failed rollback is swallowed.
                try {
                    conn_.Exec("ROLLBACK");
                } catch (const StorageError&) {
                }
            }
        }
        void Commit() {
            conn_.Exec("COMMIT");
            // Set after COMMIT has succeeded, so a commit that throws is still rolled back.
            done_ = true;
        }

    private:
        Connection& conn_;
        bool done_ = false;
    };

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> cache_;
};

SqliteStorage::Lease::Lease(SqliteStorage& owner, std::unique_ptr<Connection> conn)
    : owner_(owner), conn_(std::move(conn)) {}

SqliteStorage::Lease::~Lease() {
    {
        std::lock_guard lock(owner_.poolMutex_);
        owner_.pool_.push_back(std::move(conn_));
    }
    owner_.poolFree_.notify_one();
}

SqliteStorage::Lease SqliteStorage::Borrow() {
    std::unique_lock lock(poolMutex_);
    // Blocks until a Lease is given back. A thread that already holds one should not borrow again:
    // with a single connection it would wait for itself.
    poolFree_.wait(lock, [this] { return !pool_.empty(); });
    std::unique_ptr<Connection> conn = std::move(pool_.back());
    pool_.pop_back();
    return Lease(*this, std::move(conn));
}

SqliteStorage::SqliteStorage(const std::string& path, int connections) : path_(path) {
    // With an empty pool the first Borrow, in Migrate, would never return.
    if (connections < 1) connections = 1;
    for (int i = 0; i < connections; ++i) pool_.push_back(std::make_unique<Connection>(path));
    Migrate();
}

SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::Migrate() {
    Lease conn = Borrow();
    conn->Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms INTEGER NOT NULL)");
    for (const Migration& m : Migrations(Dialect::Sqlite)) {
        // The write lock comes before the check, so of two processes starting together the second
        // waits, then finds the step recorded.
        Connection::Transaction tx(*conn, true);
        bool applied = false;
        {
            // The block ends the query before the step's own statements change the schema.
            auto q = conn->Prepare("SELECT 1 FROM schema_migrations WHERE version = ?");
            q.Bind(static_cast<std::int64_t>(m.version));
            applied = q.Step();
        }
        // Leaving the loop body rolls the transaction back, which loses nothing, as it has only
        // read.
        if (applied) continue;
        for (const std::string& sql : m.statements) conn->Exec(sql);
        // Committed together with the step's statements, so a step that fails leaves no version
        // row and runs again at the next start.
        conn->Prepare("INSERT INTO schema_migrations (version, applied_ms) VALUES (?, ?)")
            .Bind(static_cast<std::int64_t>(m.version))
            .Bind(NowMs())
            .Step();
        tx.Commit();
    }
}

int SqliteStorage::SchemaVersion() {
    Lease conn = Borrow();
    auto q = conn->Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    // The result needs no check: an aggregate without GROUP BY gives one row even on an empty
    // table, here with 0.
    q.Step();
    return static_cast<int>(q.Int(0));
}

std::int64_t SqliteStorage::CreatePlayer(const std::string& name, const std::string& tokenHash, std::int64_t nowMs) {
    Lease conn = Borrow();
    conn->Prepare("INSERT INTO players (name, token_hash, created_ms) VALUES (?, ?, ?)")
        .Bind(name)
        .Bind(tokenHash)
        .Bind(nowMs)
        .Step();
    return conn->LastId();
}

std::optional<PlayerRecord> SqliteStorage::PlayerByToken(const std::string& tokenHash) {
    Lease conn = Borrow();
    auto q = conn->Prepare("SELECT id, name FROM players WHERE token_hash = ?");
    q.Bind(tokenHash);
    if (!q.Step()) return std::nullopt;
    return PlayerRecord{q.Int(0), q.Text(1)};
}

void SqliteStorage::RenamePlayer(std::int64_t playerId, const std::string& name) {
    Lease conn = Borrow();
    // An id that matches no player changes no row and raises no error.
    conn->Prepare("UPDATE players SET name = ? WHERE id = ?").Bind(name).Bind(playerId).Step();
}

std::int64_t SqliteStorage::AddSubmission(std::int64_t playerId, const std::string& board, std::int64_t score,
                                          const std::string& replay, std::int64_t nowMs) {
    Lease conn = Borrow();
    // Submission and job are committed as one, so neither is seen without the other.
    Connection::Transaction tx(*conn, true);
    conn->Prepare(
            "INSERT INTO submissions (player_id, board, score, replay, status, reason, created_ms) "
            "VALUES (?, ?, ?, ?, 'pending', '', ?)")
        .Bind(playerId)
        .Bind(board)
        .Bind(score)
        .Bind(Blob{&replay})
        .Bind(nowMs)
        .Step();
    // Read before the insert into jobs, which may replace the last id.
    const std::int64_t id = conn->LastId();
    conn->Prepare("INSERT INTO jobs (submission_id) VALUES (?)").Bind(id).Step();
    tx.Commit();
    return id;
}

std::optional<SubmissionRecord> SqliteStorage::Submission(std::int64_t id) {
    Lease conn = Borrow();
    auto q = conn->Prepare("SELECT id, player_id, board, score, status, reason, created_ms FROM submissions WHERE id = ?");
    q.Bind(id);
    if (!q.Step()) return std::nullopt;
    return SubmissionRecord{q.Int(0), q.Int(1), q.Text(2), q.Int(3), q.Text(4), q.Text(5), q.Int(6)};
}

namespace {
BoardEntry ReadEntry(SqliteStorage::Connection::Statement& q, std::int64_t rank) {
    return BoardEntry{rank, q.Int(0), q.Text(1), q.Int(2), q.Int(3)};
}
}  // namespace

BoardView SqliteStorage::Board(const std::string& board, std::int64_t limit, std::optional<std::int64_t> around) {
    static const std::string kRanked =
        "SELECT b.player_id, p.name, b.score, b.achieved_ms FROM best b JOIN players p ON p.id = b.player_id "
        "WHERE b.board = ? ORDER BY b.score DESC, b.achieved_ms ASC, b.submission_id ASC LIMIT ? OFFSET ?";
    Lease conn = Borrow();
    Connection::Transaction tx(*conn, false);  // one snapshot for the count, the top and the rank
    BoardView view;
    {
        auto q = conn->Prepare("SELECT COUNT(*) FROM best WHERE board = ?");
        q.Bind(board);
        q.Step();
        view.total = q.Int(0);
    }
    {
        // The block matters: the window query below uses the same SQL and so the same cached
        // statement, which must be reset before it is bound again.
        auto q = conn->Prepare(kRanked);
        q.Bind(board).Bind(limit).Bind(std::int64_t{0});
        while (q.Step()) view.top.push_back(ReadEntry(q, static_cast<std::int64_t>(view.top.size()) + 1));
    }
    if (around) {
        std::int64_t score = 0, achieved = 0, submission = 0;
        bool ranked = false;
        {
            auto q = conn->Prepare("SELECT score, achieved_ms, submission_id FROM best WHERE board = ? AND player_id = ?");
            q.Bind(board).Bind(*around);
            if (q.Step()) {
                ranked = true;
                score = q.Int(0);
                achieved = q.Int(1);
                submission = q.Int(2);
            }
        }
        if (ranked) {
            std::int64_t rank = 0;
            {
                auto q = conn->Prepare(
                    "SELECT COUNT(*) FROM best WHERE board = ? AND (score > ? OR (score = ? AND "
                    "(achieved_ms < ? OR (achieved_ms = ? AND submission_id < ?))))");
                // These '?' go by position, so score and achieved are bound twice, once for each
                // place they appear.
                q.Bind(board).Bind(score).Bind(score).Bind(achieved).Bind(achieved).Bind(submission);
                q.Step();
                rank = q.Int(0) + 1;
            }
            // Were kAroundSpan 5, rank 2 would give first 1 and 2 + 5 - 1 + 1 = 7 rows from offset
            // 0, ranks 1 to 7. Past the end of the board the query simply returns fewer.
            const std::int64_t first = std::max<std::int64_t>(1, rank - kAroundSpan);
            auto q = conn->Prepare(kRanked);
            q.Bind(board).Bind(rank + kAroundSpan - first + 1).Bind(first - 1);
            std::int64_t r = first;
            while (q.Step()) {
                BoardEntry e = ReadEntry(q, r++);
                // Copied before the next line moves e away.
                if (e.rank == rank) view.player = e;
                view.around.push_back(std::move(e));
            }
        }
    }
    tx.Commit();
    return view;
}

std::int64_t SqliteStorage::PendingJobs() {
    Lease conn = Borrow();
    // Includes jobs that a worker holds, since the row goes only when Finish commits.
    auto q = conn->Prepare("SELECT COUNT(*) FROM jobs");
    q.Step();
    return q.Int(0);
}

void SqliteStorage::Ping() {
    Lease conn = Borrow();
    auto q = conn->Prepare("SELECT 1");
    q.Step();
}

// Hands out jobs to the workers of one SqliteStorage, which must outlive the queue. Queues share
// its taken_ set under takenMutex_. As the set is only in memory, a process that dies leaves its
// job rows behind to be taken again after a restart.
class SqliteJobQueue : public JobQueue {
public:
    explicit SqliteJobQueue(SqliteStorage& storage) : storage_(storage) {}

    std::optional<Job> Take() override {
        SqliteStorage::Lease conn = storage_.Borrow();
        std::int64_t id = 0;
        {
            std::lock_guard lock(storage_.takenMutex_);
            // The oldest job no worker here holds.
            auto q = conn->Prepare("SELECT submission_id FROM jobs ORDER BY submission_id LIMIT ?");
            // With n jobs taken, at most n of the first n + 1 rows can be held, so a free one
            // shows up if there is any. With 3 and 5 taken and rows 3, 5 and 8, the limit is 3 and
            // job 8 is found.
            q.Bind(static_cast<std::int64_t>(storage_.taken_.size()) + 1);
            while (q.Step()) {
                if (!storage_.taken_.count(q.Int(0))) {
                    id = q.Int(0);
                    break;
                }
            }
            if (id == 0) return std::nullopt;
            // Under the same lock as the search, so two workers cannot pick the same id.
            storage_.taken_.insert(id);
        }
        try {
            auto q = conn->Prepare("SELECT player_id, board, score, created_ms, replay FROM submissions WHERE id = ?");
            q.Bind(id);
            if (!q.Step()) throw StorageError("sqlite: job " + std::to_string(id) + " has no submission");
            return Job{id, q.Int(0), q.Text(1), q.Int(2), q.Int(3), q.Text(4)};
        } catch (...) {
            std::lock_guard lock(storage_.takenMutex_);
            // Without this a job whose submission could not be read would stay taken until the
            // process ends.
            storage_.taken_.erase(id);
            throw;
        }
    }

    bool Finish(const Job& job, const Verdict& verdict, std::int64_t nowMs) override {
        // Declared first so that it runs last, after the transaction has ended. Were the id let go
        // earlier, another worker could find the row not yet deleted and take the job again. If
        // the transaction fails, the row stays and the job is free for another try.
        struct Untake {
            SqliteStorage& s;
            std::int64_t id;
            ~Untake() {
                std::lock_guard lock(s.takenMutex_);
                s.taken_.erase(id);
            }
        } untake{storage_, job.submissionId};
        SqliteStorage::Lease conn = storage_.Borrow();
        SqliteStorage::Connection::Transaction tx(*conn, true);
        conn->Prepare("UPDATE submissions SET status = ?, reason = ?, verified_ms = ? WHERE id = ? AND status = 'pending'")
            .Bind(std::string(verdict.accepted ? "accepted" : "rejected"))
            .Bind(verdict.reason)
            .Bind(nowMs)
            .Bind(job.submissionId)
            .Step();
        // Read straight after the UPDATE, as a later write would replace the count. It is 0 when
        // the submission was already decided; then best is not touched, but the job still goes.
        const bool decided = conn->Changes() == 1;
        if (decided && verdict.accepted)
            conn->Prepare(kUpsertBest).Bind(job.board).Bind(job.playerId).Bind(job.score).Bind(job.submissionId)
                .Bind(job.createdMs)
                .Step();
        conn->Prepare("DELETE FROM jobs WHERE submission_id = ?").Bind(job.submissionId).Step();
        tx.Commit();
        return decided;
    }

    void Release(const Job& job) override {
        std::lock_guard lock(storage_.takenMutex_);
        // The row in jobs was never changed, so forgetting the id is enough to offer the job
        // again.
        storage_.taken_.erase(job.submissionId);
    }

private:
    SqliteStorage& storage_;
};

std::unique_ptr<JobQueue> SqliteStorage::OpenJobQueue() { return std::make_unique<SqliteJobQueue>(*this); }
