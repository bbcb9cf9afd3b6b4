/*
 * Turns the command line into a ServerOptions, or into an exit code with the text to print. CLI11
 * writes each option straight into the variable bound to it and checks the ranges while parsing.
 * What needs more work goes through locals first: the listen address is split, KiB become bytes,
 * and an unset worker count or database gets its default. Those steps have to follow app.parse,
 * which fills the locals.
 */
#include "server/ServerOptions.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <thread>

#include "app/HeadlessApp.h"

std::variant<ServerOptions, ServerOptionsExit> ParseServerOptions(int argc, const char* const* argv) {
    ServerOptions o;
    CLI::App app{"shunt-server: the online leaderboard; every score is verified by replaying its game"};
    std::string listen = "127.0.0.1:8080";
    std::string dataDir;
    // Kept as a double so that fractions work: 1.5 KiB becomes 1536 bytes below.
    double maxBodyKiB = static_cast<double>(o.http.maxBody) / 1024.0;
    double maxReplayKiB = static_cast<double>(o.http.maxReplay) / 1024.0;
    app.add_option("--listen", listen, "HOST:PORT to serve on (port 0: any free one)")->capture_default_str();
    app.add_option("--db", o.db, "sqlite:PATH or postgresql://... (default sqlite:DATA/leaderboard.db)");
    app.add_option("--data-dir", dataDir, "folder of the default SQLite database");
    // The range applies to a value that is given; without the option workers stays 0, which is
    // replaced by the core count after parsing.
    app.add_option("--workers", o.workers, "verification threads (default: the core count)")->check(CLI::Range(1, 1024));
    app.add_option("--max-frames", o.limits.maxFrames, "longest replay verified, in frames")
        ->check(CLI::Range(1, 1 << 30))
        ->capture_default_str();
    app.add_option("--max-verify-seconds", o.limits.maxSeconds, "wall time one verification may take")
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    app.add_option("--max-body", maxBodyKiB, "largest request body, KiB")->check(CLI::Range(1.0, 65536.0))->capture_default_str();
    app.add_option("--max-replay", maxReplayKiB, "largest replay, KiB")->check(CLI::Range(1.0, 65536.0))->capture_default_str();
    app.add_option("--rate-address", o.http.addressPerMinute, "requests a minute per address (0: no limit)")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--rate-posts", o.http.postsPerMinute, "score posts a minute per player (0: no limit)")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--rate-signups", o.http.signupsPerMinute, "new players a minute per address (0: no limit)")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--public-origin", o.http.publicOrigin,
                   "scheme://host[:port] the page is served from, the only origin CORS answers "
                   "(default: the listening address)");
    app.add_option("--http-threads", o.http.httpThreads, "threads answering requests")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    app.add_option("--tls-cert", o.http.tlsCert, "PEM certificate: serve HTTPS (with --tls-key)")->check(CLI::ExistingFile);
    app.add_option("--tls-key", o.http.tlsKey, "PEM private key")->check(CLI::ExistingFile);
    app.add_option("--poll", o.pollSeconds, "seconds between looks for work other processes added")
        ->check(CLI::Range(0.01, 60.0))
        ->capture_default_str();
    app.add_option("--web-root", o.http.webRoot, "folder served as static files at / (the browser build)")
        ->check(CLI::ExistingDirectory);
    app.add_flag("--quiet", o.quiet, "no access log lines");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Help is caught ahead of ParseError, its base class, so that asking for it exits with 0
        // and not 2.
        return ServerOptionsExit{0, app.help()};
    } catch (const CLI::ParseError& e) {
        return ServerOptionsExit{2, std::string("shunt-server: ") + e.what() + " (see --help)\n"};
    }
    // The last colon splits host from port, so an IPv6 host keeps its own colons: [::1]:8080 gives
    // [::1] and 8080. A missing host, as in :8080, leaves port at -1 and is refused.
    const auto colon = listen.rfind(':');
    int port = -1;
    if (colon != std::string::npos && colon > 0) {
        try {
            std::size_t used = 0;
            port = std::stoi(listen.substr(colon + 1), &used);
            // stoi stops at the first character that is no digit, so 80x would pass as 80; here
            // used is 2 and the text 3 long, which makes it an error.
            if (used != listen.size() - colon - 1) port = -1;
        } catch (const std::exception&) {
            port = -1;
        }
    }
    if (port < 0 || port > 65535)
        return ServerOptionsExit{2, "shunt-server: --listen wants HOST:PORT (port 0 to 65535), not '" + listen + "'\n"};
    o.http.host = listen.substr(0, colon);
    o.http.port = port;
    o.http.maxBody = static_cast<std::size_t>(maxBodyKiB * 1024.0);
    o.http.maxReplay = static_cast<std::size_t>(maxReplayKiB * 1024.0);
    // hardware_concurrency may return 0 when the count is not known, hence the floor of one.
    if (o.workers == 0) o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // --data-dir counts only here: when --db is given, the folder is not looked at.
    if (o.db.empty()) {
        const std::filesystem::path dir = dataDir.empty() ? std::filesystem::path(DefaultDataDir()) / "server" : std::filesystem::path(dataDir);
        o.db = "sqlite:" + (dir / "leaderboard.db").string();
    }
    return o;
}
