/*
 * Supplies the server tests with recorded games, database URLs and a live server. Recorded plays
 * the game headless from a seed and keeps the replay with its last score, while FreshDatabase
 * turns a back end's name into a URL. TestServer opens such a URL, binds, and runs the server on
 * its own thread beside an optional verifier pool. Its helpers go through HTTP as a client would:
 * Register yields a token, Post sends a score and replay with it, and AwaitVerdict polls until the
 * submission is decided.
 */
#include "ServerTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "PostgresCluster.h"
#include "app/HeadlessApp.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "server/ServerLog.h"
#include "server/Tokens.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "shunt-server-test-XXXXXX").string();
    // When mkdtemp fails, path stays empty and the destructor has nothing to remove.
    if (mkdtemp(tmpl.data())) path = tmpl;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

const RecordedGame& Recorded(std::uint32_t seed, double seconds) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint32_t, double>, RecordedGame> games;
    // Held while the game is played, so a second thread asking for the same game waits and then
    // finds it in the map. The returned references stay valid because std::map does not move its
    // elements on insertion.
    std::lock_guard lock(mutex);
    auto it = games.find({seed, seconds});
    if (it != games.end()) return it->second;
    TempFolder dir;
    RunOptions o;
    o.headless = true;
    o.seed = seed;
    o.seconds = seconds;
    o.autoplay = true;
    o.reachability = 2;
    o.dataDir = dir.path + "/data";
    o.recordFile = dir.path + "/game.rpl";
    o.traceFile = dir.path + "/trace.jsonl";
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& opts) {
        RegisterGameScenes(engine);
        return opts.scene.empty() ? std::string(MainMenuScene::kPath) : opts.scene;
    };
    std::ostringstream sink;
    Log::SetQuiet(true);
    const int rc = RunHeadless(o, hooks, sink, sink);
    EXPECT_EQ(rc, 0) << sink.str();
    RecordedGame game;
    std::ifstream in(o.recordFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    game.replay = bytes.str();
    std::ifstream trace(o.traceFile);
    for (std::string line; std::getline(trace, line);) {
        const auto j = nlohmann::json::parse(line);
        // The trace holds one JSON object per line. Each game over overwrites the score, so a run
        // with two keeps the second score and gameOvers 2.
        if (j["ev"] == "gameover") {
            game.score = j["score"].get<std::int64_t>();
            ++game.gameOvers;
        }
    }
    return games.emplace(std::make_pair(seed, seconds), std::move(game)).first->second;
}

std::string FreshDatabase(const std::string& backend, const std::string& folder, std::string* skip) {
    if (backend == "sqlite") return "sqlite:" + folder + "/leaderboard.db";
    PostgresCluster* cluster = PostgresCluster::Shared(skip);
    if (!cluster) return {};
    return cluster->NewDatabase();
}

ServerConfig TestServer::Config() {
    ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.addressPerMinute = 0;
    config.postsPerMinute = 0;
    config.signupsPerMinute = 0;
    config.httpThreads = 8;
    return config;
}

TestServer::TestServer(const std::string& dbUrl, ServerConfig config, VerifyLimits limits, int workers) {
    ServerLog::SetAccessLog(false);
    Log::SetQuiet(true);
    storage_ = OpenStorage(dbUrl, 4);
    // The callback keeps a plain pointer to the storage. storage_ is declared before metrics_, so
    // it is destroyed after it.
    metrics_.SetQueueLength([s = storage_.get()] { return s->PendingJobs(); });
    server_ = std::make_unique<LeaderboardServer>(*storage_, metrics_, nullptr, config);
    std::string why;
    // Binding comes before the thread starts, so Port() is known when the constructor returns. A
    // failure throws while no thread is running yet.
    if (!server_->Bind(&why)) throw std::runtime_error(why);
    // With 0 workers there is no pool, and no worker here to decide posted submissions.
    if (workers > 0) {
        pool_ = std::make_unique<VerifierPool>(*storage_, metrics_, limits, workers, 0.05,
                                               [this](bool starting) { server_->BoardChange(starting); });
        server_->SetPool(pool_.get());
    }
    thread_ = std::thread([this] { server_->Run(); });
}

TestServer::~TestServer() {
    // The order matters: stop the server, wait for Run to return, then stop the pool. The workers
    // call back into server_, which still exists until the members are destroyed.
    server_->Stop();
    thread_.join();
    if (pool_) pool_->Stop();
}

httplib::Client TestServer::Client() const {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(20, 0);
    return client;
}

nlohmann::json JsonOf(const httplib::Result& result) {
    // A request that got no reply and a body that is not JSON both give null rather than an
    // exception, so polling loops can simply try again.
    if (!result) return nullptr;
    const auto j = nlohmann::json::parse(result->body, nullptr, false);
    return j.is_discarded() ? nlohmann::json(nullptr) : j;
}

std::pair<std::int64_t, std::string> TestServer::Register(const std::string& name) {
    auto client = Client();
    auto res = client.Post("/v1/players", nlohmann::json{{"name", name}}.dump(), "application/json");
    if (!res || res->status != 201) {
        ADD_FAILURE() << "register " << name << ": " << (res ? res->status : -1);
        return {0, ""};
    }
    const auto j = JsonOf(res);
    return {j["player_id"].get<std::int64_t>(), j["token"].get<std::string>()};
}

std::int64_t TestServer::Post(const std::string& token, std::int64_t score, const std::string& replay,
                              const std::string& board) {
    auto client = Client();
    httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    auto res = client.Post(("/v1/leaderboards/" + board + "/scores").c_str(), headers,
                           nlohmann::json{{"score", score}, {"replay", Tokens::EncodeBase64(replay)}}.dump(),
                           "application/json");
    if (!res || res->status != 202) return 0;
    return JsonOf(res)["submission_id"].get<std::int64_t>();
}

nlohmann::json TestServer::AwaitVerdict(std::int64_t submission) {
    auto client = Client();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto j = JsonOf(client.Get(("/v1/submissions/" + std::to_string(submission)).c_str()));
        // An object without a status also ends the wait, since its default "" is not "pending"; an
        // error reply in JSON therefore comes back to the caller at once.
        if (j.is_object() && j.value("status", "") != "pending") return j;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "submission " << submission << " still pending after 60 s";
    return nullptr;
}
