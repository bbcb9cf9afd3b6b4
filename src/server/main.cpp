// shunt-server: the online leaderboard. One line when ready; SIGTERM stops it cleanly.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "platform/Log.h"
#include "server/LeaderboardServer.h"
#include "server/Metrics.h"
#include "server/ServerLog.h"
#include "server/ServerOptions.h"
#include "server/Storage.h"
#include "server/VerifierPool.h"

int main(int argc, char** argv) {
    auto parsed = ParseServerOptions(argc, argv);
    if (auto* exit = std::get_if<ServerOptionsExit>(&parsed)) {
        (exit->code == 0 ? std::cout : std::cerr) << exit->output;
        return exit->code;
    }
    const ServerOptions options = std::get<ServerOptions>(parsed);
    ServerLog::SetAccessLog(!options.quiet);
    // The replayed games' own log lines are theirs, not the server's.
    Log::SetQuiet(true);

    // Every thread made from here on leaves SIGTERM and SIGINT to the watcher below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Storage> storage;
    try {
        storage = OpenStorage(options.db, 16);
    } catch (const std::exception& e) {
        std::cerr << "shunt-server: cannot open the database: " << e.what() << "\n";
        return 2;
    }
    Metrics metrics;
    Storage* db = storage.get();
    metrics.SetQueueLength([db] { return db->PendingJobs(); });
    LeaderboardServer server(*storage, metrics, nullptr, options.http);
    std::string why;
    if (!server.Bind(&why)) {
        std::cerr << "shunt-server: " << why << "\n";
        return 2;
    }
    // The workers start once the port is ours: a server that cannot serve verifies nothing.
    VerifierPool pool(*storage, metrics, options.limits, options.workers, options.pollSeconds,
                      [&server](bool starting) { server.BoardChange(starting); });
    server.SetPool(&pool);
    LeaderboardServer* served = &server;

    std::thread watcher([&stopSignals, served] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (sig == SIGTERM || sig == SIGINT) {
            ServerLog::Line(std::string("shunt-server: ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") + ", stopping");
            served->Stop();
        }
    });
    ServerLog::Line("shunt-server: ready on " + served->Origin() + " (" + storage->Kind() + ", schema " +
                    std::to_string(storage->SchemaVersion()) + ", " + std::to_string(pool.Workers()) +
                    " verification workers, game " + ServerGameVersion() + ")");
    served->Run();
    pool.Stop();
    pthread_kill(watcher.native_handle(), SIGTERM);  // wakes it if the server stopped by itself
    watcher.join();
    ServerLog::Line("shunt-server: stopped");
    return 0;
}
