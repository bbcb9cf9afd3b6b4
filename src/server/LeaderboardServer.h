#pragma once
// The HTTP side: routes, limits, CORS and the access log, over cpp-httplib's threaded server.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Storage.h"

namespace httplib {
class Server;
}
class VerifierPool;

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port (tests)
    std::size_t maxBody = 1 << 20;
    std::size_t maxReplay = 512 << 10;
    // Per address, every request; per player, score posts; per address, new players.
    double addressPerMinute = 600, addressBurst = 120;
    double postsPerMinute = 12, postsBurst = 6;
    double signupsPerMinute = 2, signupsBurst = 10;
    // The origin the page is served from (scheme://host:port); the only one CORS answers.
    // Empty: the listening address's.
    std::string publicOrigin;
    int httpThreads = 256;
    // How long a board's top (without `around`) may be answered from memory. A score this
    // process accepts clears it before its verdict can be read; one another process accepts
    // shows within this time.
    double boardCacheSeconds = 1.0;
    std::string tlsCert, tlsKey;
    // A folder served as static files at / (the browser build); empty: none. A page served
    // from here reaches the API on its own origin.
    std::string webRoot;
};

class LeaderboardServer {
public:
    LeaderboardServer(Storage& storage, Metrics& metrics, VerifierPool* pool, ServerConfig config);
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Takes the port; false with one line in `why` (busy, bad address, TLS files).
    bool Bind(std::string* why);
    int Port() const { return port_; }
    // Woken when a submission comes in (set before Run).
    void SetPool(VerifierPool* pool) { pool_ = pool; }
    // An accepted score is being stored (true), or has been (false): while one is, reads go
    // to the database and are not kept, and what was kept before is old.
    void BoardChange(bool starting) {
        if (starting) changing_.fetch_add(1);
        boardVersion_.fetch_add(1);
        if (!starting) changing_.fetch_sub(1);
    }
    const std::string& Origin() const { return origin_; }
    // Serves until Stop (from another thread or a signal watcher).
    void Run();
    void Stop();

private:
    void Routes();
    // The answer for `key` kept in memory, or `make`'s, kept for the next asks.
    std::string CachedBoard(const std::string& key, const std::function<std::string()>& make);

    Storage& storage_;
    Metrics& metrics_;
    VerifierPool* pool_;
    ServerConfig config_;
    std::unique_ptr<httplib::Server> http_;
    RateLimiter byAddress_, byPlayer_, signups_;
    int port_ = 0;
    std::string origin_;
    struct CachedAnswer {
        std::string body;
        std::uint64_t version = 0;
        double at = 0.0;  // steady clock, seconds
    };
    // Run and Stop from different threads: a stop asked before the listening loop is up would
    // be lost (the HTTP library drops a stop while it is not running) and Run would wait forever.
    std::mutex runMutex_;
    bool stopAsked_ = false, runStarted_ = false;
    std::atomic<bool> runEnded_{false};
    std::atomic<std::uint64_t> boardVersion_{0};
    std::atomic<int> changing_{0};
    std::mutex cacheMutex_;
    std::map<std::string, CachedAnswer> cache_;
    static constexpr std::size_t kMaxCached = 1000;
};
