#pragma once
// What the server's tests share: real recorded games, a database of either back end, and the
// server running in this process on a loopback port.
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/LeaderboardServer.h"
#include "server/Metrics.h"
#include "server/Storage.h"
#include "server/Verifier.h"
#include "server/VerifierPool.h"

// A game the built-in player played headless, recorded as the game records it.
struct RecordedGame {
    std::string replay;
    std::int64_t score = 0;  // of the last game over
    int gameOvers = 0;
};
// Played once per process and kept.
const RecordedGame& Recorded(std::uint32_t seed, double seconds);

// A folder removed at the end.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A fresh database URL of `backend` ("sqlite" or "postgresql"); empty with `skip` set when
// that back end cannot run here.
std::string FreshDatabase(const std::string& backend, const std::string& folder, std::string* skip);

// shunt-server in this process, on 127.0.0.1 and a free port.
class TestServer {
public:
    TestServer(const std::string& dbUrl, ServerConfig config = Config(), VerifyLimits limits = {}, int workers = 2);
    ~TestServer();
    static ServerConfig Config();  // no rate limits unless a test sets them

    httplib::Client Client() const;
    int Port() const { return server_->Port(); }
    const std::string& Origin() const { return server_->Origin(); }
    Storage& storage() { return *storage_; }
    Metrics& metrics() { return metrics_; }

    // A new player: its id and token.
    std::pair<std::int64_t, std::string> Register(const std::string& name);
    // Posts and returns the submission id (0 when not 202).
    std::int64_t Post(const std::string& token, std::int64_t score, const std::string& replay,
                      const std::string& board = "shunt_best_scores");
    // Waits until the submission is decided; its JSON.
    nlohmann::json AwaitVerdict(std::int64_t submission);

private:
    std::unique_ptr<Storage> storage_;
    Metrics metrics_;
    std::unique_ptr<VerifierPool> pool_;
    std::unique_ptr<LeaderboardServer> server_;
    std::thread thread_;
};

nlohmann::json JsonOf(const httplib::Result& result);
