/*
 * Serves the leaderboard over HTTP or HTTPS: players sign up and post scores with replays, and
 * boards are read as JSON or HTML. Bind builds the server, registers the handlers and takes the
 * port; Run then blocks in the listening loop until Stop. A request meets the pre-routing handler,
 * then its route, and last the logger, which feeds the metrics. A posted score is stored as
 * pending and the verifier pool is woken, so its verdict is read later by submission id. Board
 * reads without a player share a short-lived cache, which BoardChange makes stale.
 */
#include "server/LeaderboardServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/JsonLimits.h"
#include "server/LeaderboardPage.h"
#include "server/Migrations.h"
#include "server/Names.h"
#include "server/ServerLog.h"
#include "server/Tokens.h"
#include "server/VerifierPool.h"

using nlohmann::json;

namespace {
using Clock = std::chrono::steady_clock;
// Every step of one request runs on one thread: the pre-routing handler, the route, the logger.
thread_local Clock::time_point tRequestStart;
// Set by the pre-routing handler and cleared by the logger. An answer logged without passing that
// handler counts as 0 seconds, not as the time since this thread's previous request.
thread_local bool tTimed = false;

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& message) { Reply(res, status, {{"error", message}}); }

void TooMany(httplib::Response& res, int retryAfter, const std::string& what) {
    res.set_header("Retry-After", std::to_string(retryAfter));
    Error(res, 429, what + "; try again in " + std::to_string(retryAfter) + " s");
}

// One shape for a board row, shared by the top list, the rows around a player and the player's own
// row.
json EntryJson(const BoardEntry& e) {
    return {{"rank", e.rank}, {"player_id", e.playerId}, {"name", e.name}, {"score", e.score},
            {"date", LeaderboardPage::IsoDate(e.dateMs)}};
}

// The route a path belongs to, for the metrics: one series per route, not per board or id.
std::string RouteOf(const std::string& path) {
    if (path == "/v1/players" || path == "/v1/players/me" || path == "/healthz" || path == "/metrics") return path;
    if (path.rfind("/v1/submissions/", 0) == 0) return "/v1/submissions/{id}";
    // The size test comes first because size() is unsigned: on a shorter path, size() - 7 would
    // wrap round. "/scores" is 7 characters, so a path ending in it is the posting route and the
    // rest are board reads.
    if (path.rfind("/v1/leaderboards/", 0) == 0)
        return path.size() > 7 && path.compare(path.size() - 7, 7, "/scores") == 0 ? "/v1/leaderboards/{board}/scores"
                                                                                    : "/v1/leaderboards/{board}";
    if (path.rfind("/leaderboards/", 0) == 0) return "/leaderboards/{board}";
    // Static files and unknown paths share this one label, so made-up paths add no new series.
    return "other";
}

// The body as a JSON object, or an answer already written.
std::optional<json> BodyObject(const httplib::Request& req, httplib::Response& res) {
    // On nullopt the response is complete, so a caller just returns. An array or a bare number is
    // valid JSON but stops at the object check, which lets callers use find() on the result.
    std::optional<json> body = JsonLimits::Parse(req.body);
    if (!body) {
        Error(res, 400, "the body is not JSON");
        return std::nullopt;
    }
    if (!body->is_object()) {
        Error(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return body;
}

// A whole number in [lo, hi] from a query parameter; nullopt for anything else.
std::optional<std::int64_t> ParseInt(const std::string& text, std::int64_t lo, std::int64_t hi) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        // A sign, a space or a dot is refused, not skipped: "-5" and "1.5" give nullopt, while
        // "42" goes 4, then 4 * 10 + 2 = 42.
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// Only SO_REUSEADDR: the default SO_REUSEPORT would let a second server share a busy port.
void SocketOptions(int sock) {
    // SO_REUSEADDR lets a restarted server bind while old connections on the port are still in
    // TIME_WAIT. ProbeBind uses the same options, so its trial bind is judged by the same rules as
    // the real one.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// What the kernel says of binding the address, for a one-line error (empty: it would bind).
std::string ProbeBind(const std::string& host, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only a dotted IPv4 address passes; a host name such as localhost is refused here, since
    // nothing resolves it.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return "not an IPv4 address";
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return std::strerror(errno);
    SocketOptions(sock);
    std::string why;
    // The error text is taken before close(), which may change errno. The socket must be closed in
    // either case, or the probe itself would keep the port busy for the real bind.
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) why = std::strerror(errno);
    close(sock);
    return why;
}
// cpp-httplib listens with a backlog of 5: two hundred clients connecting at once would see
// their SYNs dropped and wait seconds for the retry. Listening again on the same socket only
// widens its queue; the socket is found by the port it is bound to.
void WidenBacklog(int port) {
    // Descriptors 0 to 2 are the standard streams. getsockopt fails on a closed descriptor or one
    // that is not a socket, and SO_ACCEPTCONN drops sockets that are not listening, so only
    // listening IPv4 sockets get as far as the port comparison.
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t len = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
        sockaddr_in addr{};
        socklen_t alen = sizeof addr;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0 || addr.sin_family != AF_INET) continue;
        if (ntohs(addr.sin_port) == port) listen(fd, SOMAXCONN);
    }
}
}  // namespace

// The limiters read config_, not the parameter, which has been moved from by then. This relies on
// config_ being declared before them in the class, as members are initialised in declaration
// order. storage and metrics are kept as references and must outlive the server.
LeaderboardServer::LeaderboardServer(Storage& storage, Metrics& metrics, VerifierPool* pool, ServerConfig config)
    : storage_(storage),
      metrics_(metrics),
      pool_(pool),
      config_(std::move(config)),
      byAddress_(config_.addressPerMinute, config_.addressBurst),
      byPlayer_(config_.postsPerMinute, config_.postsBurst),
      signups_(config_.signupsPerMinute, config_.signupsBurst) {}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
LeaderboardServer::~LeaderboardServer() = default;

// Works in a fixed order: choose plain or TLS, set the socket options and limits, register the
// routes, bind, then work out the origin. The options must precede the bind they apply to, and the
// origin comes last because port 0 gets its real number only from binding.
bool LeaderboardServer::Bind(std::string* why) {
    // Either option alone shows that TLS was wanted, so half a pair is an error and does not fall
    // back to plain HTTP.
    if (!config_.tlsCert.empty() || !config_.tlsKey.empty()) {
        if (config_.tlsCert.empty() || config_.tlsKey.empty()) {
            *why = "--tls-cert and --tls-key go together";
            return false;
        }
        auto tls = std::make_unique<httplib::SSLServer>(config_.tlsCert.c_str(), config_.tlsKey.c_str());
        if (!tls->is_valid()) {
            *why = "cannot load the TLS certificate " + config_.tlsCert + " with the key " + config_.tlsKey;
            return false;
        }
        http_ = std::move(tls);
    } else {
        http_ = std::make_unique<httplib::Server>();
    }
    // A count of 0 or less becomes 1, so there is a thread to answer with. The lambda copies the
    // number because the library calls it later, when listening starts, and takes ownership of the
    // pool it returns.
    const int threads = std::max(1, config_.httpThreads);
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http_->set_socket_options(SocketOptions);
    // Headers and body go out in separate writes: without this, Nagle and the delayed ACK
    // hold every answer for 40 ms.
    http_->set_tcp_nodelay(true);
    // The body carries the replay as base64, which is a third larger. With the defaults, 524288
    // replay bytes become 699052 characters and fit the 1048576-byte body; raising maxReplay may
    // need a larger maxBody too.
    http_->set_payload_max_length(config_.maxBody);
    // The library closes a connection after this many requests, so a high count lets a busy client
    // keep one connection and avoid new handshakes.
    http_->set_keep_alive_max_count(1000000);
    // A connection holds a pool thread while it is served; these limits, in seconds, free the
    // thread when a client stalls.
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    Routes();
    if (!config_.webRoot.empty()) {
        // httplib refuses paths that climb out of the folder (.. segments).
        if (!http_->set_mount_point("/", config_.webRoot)) {
            *why = "--web-root " + config_.webRoot + " is not a folder";
            return false;
        }
        // Browsers compile WebAssembly while it streams in only when it arrives as
        // application/wasm.
        http_->set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        http_->set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        http_->set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
    }

    // The library's bind reports only success or failure, so a trial bind first finds the system's
    // reason. Port 0 needs none, as the system picks a free port. Another process can still take
    // the port after the probe, so the real bind is checked as well.
    const std::string probe = config_.port == 0 ? std::string() : ProbeBind(config_.host, config_.port);
    if (!probe.empty()) {
        *why = "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " + probe;
        return false;
    }
    if (config_.port == 0) {
        port_ = http_->bind_to_any_port(config_.host);
        if (port_ <= 0) {
            *why = "cannot listen on " + config_.host + " (any port)";
            return false;
        }
    } else {
        if (!http_->bind_to_port(config_.host, config_.port)) {
            *why = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
            return false;
        }
        port_ = config_.port;
    }
    // Needs port_, and comes before Run so that the wider queue is in place when accepting begins.
    WidenBacklog(port_);
    const std::string scheme = config_.tlsCert.empty() ? "http" : "https";
    origin_ = config_.publicOrigin.empty() ? scheme + "://" + config_.host + ":" + std::to_string(port_)
                                           : config_.publicOrigin;
    while (!origin_.empty() && origin_.back() == '/') origin_.pop_back();
    return true;
}

// Needs a successful Bind first, since http_ is used unchecked.
void LeaderboardServer::Run() {
    {
        // The check and the mark share one lock, so either Run sees the stop request and returns,
        // or Stop sees that Run has started and waits for it.
        std::lock_guard lock(runMutex_);
        if (stopAsked_) return;
        runStarted_ = true;
    }
    http_->listen_after_bind();
    // Also reached when listening fails, which releases a Stop still waiting for the loop to come
    // up.
    runEnded_ = true;
}

// Does nothing before Bind has made a server. It asks the loop to end but does not wait for Run to
// return.
void LeaderboardServer::Stop() {
    if (!http_) return;
    {
        std::lock_guard lock(runMutex_);
        stopAsked_ = true;
        if (!runStarted_) return;  // Run will not start listening now
    }
    // Run is on its way into the listening loop: wait until it is up (or over), then stop it.
    while (!http_->is_running() && !runEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->stop();
}

// A kept answer is used only if its version is current and it is younger than boardCacheSeconds.
// BoardChange raises the version at both ends of a change. If it goes from 5 to 6 at the start and
// 7 at the end, a read that began just before the change may keep old rows under 5 or 6, and
// neither matches afterwards.
std::string LeaderboardServer::CachedBoard(const std::string& key, const std::function<std::string()>& make) {
    // A setting of 0 or less turns the cache off. While a score is being stored, the answer is
    // made fresh and not kept.
    if (config_.boardCacheSeconds <= 0 || changing_.load() > 0) return make();
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    // Taken before the read: an answer read across a change is kept under the old version.
    const std::uint64_t version = boardVersion_.load();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(key);
        if (it != cache_.end() && it->second.version == version && now - it->second.at < config_.boardCacheSeconds)
            return it->second.body;
    }
    // Made without the lock, so a slow read does not hold up other boards. Two requests that miss
    // together both read, and the later one overwrites the entry. The age counts from before the
    // read, so the read's own duration is included.
    std::string body = make();
    std::lock_guard lock(cacheMutex_);
    // Board names come from outside: the table stays small whatever is asked for.
    if (cache_.size() >= kMaxCached) cache_.clear();
    cache_[key] = CachedAnswer{body, version, now};
    return body;
}

// The helper lambdas are locals of this function, so handlers capture them by copy; a reference
// would dangle once Routes returns. Handlers also hold this, so the server object must outlive the
// listening loop.
void LeaderboardServer::Routes() {
    httplib::Server& http = *http_;

    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        tRequestStart = Clock::now();
        tTimed = true;
        const std::string origin = req.get_header_value("Origin");
        // Clients that send no Origin are served as usual, without the CORS headers. These headers
        // are set before the limiter runs, so the server's own page can also read a 429.
        const bool ownOrigin = !origin.empty() && origin == origin_;
        if (ownOrigin) {
            res.set_header("Access-Control-Allow-Origin", origin_);
            // Tells caches that the answer depends on Origin, so one stored for this origin is not
            // reused for another.
            res.set_header("Vary", "Origin");
        }
        // Preflights end here, ahead of the address limiter, and so do not use up its allowance.
        if (req.method == "OPTIONS") {
            if (!ownOrigin) {
                Error(res, 403, "cross-origin requests are answered only for " + origin_);
                return httplib::Server::HandlerResponse::Handled;
            }
            // Browsers ask first for PATCH, for the Authorization header and for a JSON content
            // type, so these must be listed. They may reuse the answer for 600 seconds.
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Take gives the seconds to wait, and 0 lets the request go on to its route.
        if (const int wait = byAddress_.Take(req.remote_addr); wait > 0) {
            TooMany(res, wait, "too many requests from this address");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Called for error statuses. A body already written by a route is kept; only errors raised by
    // the library itself, such as an unmatched path, get a JSON text here.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        switch (res.status) {
            case 404: Error(res, 404, "no such route"); break;
            case 413: Error(res, 413, "the request body is too large"); break;
            case 400: Error(res, 400, "the request could not be read"); break;
            default: Error(res, res.status, "the request failed"); break;
        }
    });

    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        // Rethrowing is the way to get the type back from an exception_ptr. Storage trouble
        // becomes a 503, anything else a 500, and the details go to the log while the client gets
        // a general text.
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const StorageError& e) {
            ServerLog::Line(std::string("database: ") + e.what());
            Error(res, 503, "the database did not answer");
            return;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        ServerLog::Line("internal error: " + what);
        Error(res, 500, "internal error");
    });

    // The path without its query: ids and boards are public, tokens never travel in a path.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        const double seconds = tTimed ? std::chrono::duration<double>(Clock::now() - tRequestStart).count() : 0.0;
        tTimed = false;
        metrics_.Request(req.method, RouteOf(req.path), res.status, seconds);
        // The path is cut to 200 characters to bound the line, and the time is in whole
        // microseconds: 0.25 s is written as 250000us.
        if (ServerLog::AccessLog())
            ServerLog::Line(req.remote_addr + " " + req.method + " " + req.path.substr(0, 200) + " " +
                            std::to_string(res.status) + " " + std::to_string(static_cast<int>(seconds * 1e6)) + "us");
    });

    // The player a bearer token belongs to, or a 401 written.
    auto authorize = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<PlayerRecord> {
        const std::string header = req.get_header_value("Authorization");
        if (header.empty()) {
            res.set_header("WWW-Authenticate", "Bearer realm=\"shunt\"");
            Error(res, 401, "an Authorization: Bearer token is needed");
            return std::nullopt;
        }
        // The scheme is matched without regard to case. More than 7 characters means at least one
        // follows "Bearer "; another scheme leaves the token empty and ends in the same 401 as an
        // unknown token.
        const bool bearer = header.size() > 7 && strncasecmp(header.c_str(), "Bearer ", 7) == 0;
        const std::string token = bearer ? header.substr(7) : std::string();
        std::optional<PlayerRecord> player;
        // Players are looked up by the token's hash, made by the same function as at sign-up.
        // Tokens over 256 characters are refused without hashing or a database read.
        if (!token.empty() && token.size() <= 256) player = storage_.PlayerByToken(Tokens::Hash(token));
        if (!player) {
            res.set_header("WWW-Authenticate", "Bearer realm=\"shunt\", error=\"invalid_token\"");
            Error(res, 401, "the token is not one this server gave");
        }
        return player;
    };

    auto takeName = [](const json& body, httplib::Response& res) -> std::optional<std::string> {
        const auto it = body.find("name");
        // A missing or non-string name is a 400, while a string that the name rules refuse is a
        // 422 with their reason. Callers store and return the cleaned name, which may differ from
        // what was sent.
        if (it == body.end() || !it->is_string()) {
            Error(res, 400, "\"name\" must be a string");
            return std::nullopt;
        }
        std::string why;
        std::optional<std::string> name = Names::CleanPlayerName(it->get<std::string>(), &why);
        if (!name) Error(res, 422, why);
        return name;
    };

    http.Post("/v1/players", [this, takeName](const httplib::Request& req, httplib::Response& res) {
        std::optional<json> body = BodyObject(req, res);
        if (!body) return;
        std::optional<std::string> name = takeName(*body, res);
        if (!name) return;
        // Taken after the body and name checks, so a mistyped request does not use up a sign-up.
        if (const int wait = signups_.Take(req.remote_addr); wait > 0) return TooMany(res, wait, "too many new players from this address");
        // Storage receives only the hash, so this reply is the one time the token itself is handed
        // out.
        const std::string token = Tokens::NewToken();
        const std::int64_t id = storage_.CreatePlayer(*name, Tokens::Hash(token), NowMs());
        Reply(res, 201, {{"player_id", id}, {"name", *name}, {"token", token}});
    });

    http.Patch("/v1/players/me", [this, authorize, takeName](const httplib::Request& req, httplib::Response& res) {
        std::optional<PlayerRecord> player = authorize(req, res);
        if (!player) return;
        std::optional<json> body = BodyObject(req, res);
        if (!body) return;
        std::optional<std::string> name = takeName(*body, res);
        if (!name) return;
        // The id comes from the token, not from the body, so a player can rename only itself.
        storage_.RenamePlayer(player->id, *name);
        Reply(res, 200, {{"player_id", player->id}, {"name", *name}});
    });

    http.Post(R"(/v1/leaderboards/([^/]+)/scores)", [this, authorize](const httplib::Request& req,
                                                                      httplib::Response& res) {
        const std::string board = req.matches[1];
        std::optional<PlayerRecord> player = authorize(req, res);
        if (!player) return;
        if (!Names::ValidBoard(board)) return Error(res, 422, "a board name is 1 to 128 of A-Z a-z 0-9 . _ -");
        std::optional<json> body = BodyObject(req, res);
        if (!body) return;
        const auto score = body->find("score");
        if (score == body->end() || !score->is_number_integer())
            return Error(res, 400, "\"score\" must be a whole number");
        // The parser stores 0 and above as unsigned and negatives as signed, so each is compared
        // in its own type; a huge unsigned value read as signed could look negative. 2147483647
        // passes, 2147483648 and -1 get a 422, and 1.0 is not an integer and got a 400 above.
        if (score->is_number_unsigned() ? score->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()
                                        : score->get<std::int64_t>() < 0 ||
                                              score->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
            return Error(res, 422, "\"score\" must be 0 or more, and a score the game can reach");
        const auto replay = body->find("replay");
        if (replay == body->end() || !replay->is_string())
            return Error(res, 400, "\"replay\" must be a base64 string");
        // A reference into body, which avoids copying a large string; body must stay alive and
        // unchanged while text is used.
        const std::string& text = replay->get_ref<const std::string&>();
        // Checked before decoding, so an oversized replay is refused without building its bytes.
        if (Tokens::DecodedSize(text) > config_.maxReplay)
            return Error(res, 413, "the replay is larger than " + std::to_string(config_.maxReplay) + " bytes");
        std::optional<std::string> bytes = Tokens::DecodeBase64(text);
        if (!bytes) return Error(res, 400, "\"replay\" is not base64");
        // Last of the checks, so malformed posts do not cost the player an allowance. The key is
        // the player id, so changing address does not renew it.
        if (const int wait = byPlayer_.Take(std::to_string(player->id)); wait > 0)
            return TooMany(res, wait, "too many scores from this player");
        const std::int64_t id = storage_.AddSubmission(player->id, board, score->get<std::int64_t>(), *bytes, NowMs());
        // Woken only after the submission is stored, so that a worker has something to find.
        // Without a pool the submission simply stays pending in storage.
        if (pool_) pool_->Notify();
        res.set_header("Location", "/v1/submissions/" + std::to_string(id));
        Reply(res, 202, {{"submission_id", id}, {"status", "pending"}});
    });

    http.Get(R"(/v1/submissions/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::int64_t> id =
            ParseInt(req.matches[1], 1, std::numeric_limits<std::int64_t>::max() / 10);
        std::optional<SubmissionRecord> s;
        // An id outside the range, such as 0, skips the database and gets the same 404 as an
        // unknown one.
        if (id) s = storage_.Submission(*id);
        if (!s) return Error(res, 404, "no such submission");
        json out = {{"submission_id", s->id}, {"board", s->board}, {"player_id", s->playerId},
                    {"score", s->score},      {"status", s->status}};
        if (s->status == "rejected") out["reason"] = s->reason;
        Reply(res, 200, out);
    });

    // limit and around from the query; false after a 400.
    auto boardQuery = [](const httplib::Request& req, httplib::Response& res, std::int64_t defaultLimit,
                         std::int64_t& limit, std::optional<std::int64_t>& around) {
        limit = defaultLimit;
        if (req.has_param("limit")) {
            const std::optional<std::int64_t> v = ParseInt(req.get_param_value("limit"), 1, 100);
            if (!v) {
                Error(res, 400, "limit is a whole number from 1 to 100");
                return false;
            }
            limit = *v;
        }
        if (req.has_param("around")) {
            // Without the parameter, around stays empty, and the board routes take that as leave
            // to use the cache.
            around = ParseInt(req.get_param_value("around"), 1, std::numeric_limits<std::int64_t>::max() / 10);
            if (!around) {
                Error(res, 400, "around is a player id");
                return false;
            }
        }
        return true;
    };

    http.Get(R"(/v1/leaderboards/([^/]+))", [this, boardQuery](const httplib::Request& req, httplib::Response& res) {
        const std::string board = req.matches[1];
        if (!Names::ValidBoard(board)) return Error(res, 422, "a board name is 1 to 128 of A-Z a-z 0-9 . _ -");
        std::int64_t limit = 10;
        std::optional<std::int64_t> around;
        if (!boardQuery(req, res, 10, limit, around)) return;
        // Captures by reference, which holds because make is called before the handler returns and
        // is never stored.
        auto make = [&] {
            const BoardView view = storage_.Board(board, limit, around);
            // Started as arrays so that an empty board gives [] and not null.
            json entries = json::array(), near = json::array();
            for (const BoardEntry& e : view.top) entries.push_back(EntryJson(e));
            for (const BoardEntry& e : view.around) near.push_back(EntryJson(e));
            return json{{"board", board}, {"total", view.total}, {"entries", entries},
                        {"player", view.player ? EntryJson(*view.player) : json(nullptr)}, {"around", near}}
                .dump();
        };
        // The top alone is what everyone asks for; a player's own rank is always read fresh.
        res.status = 200;
        // The key holds all that shapes the answer: its form, the board and the limit. The "json"
        // and "page" prefixes keep the two forms of one board apart.
        res.set_content(around ? make() : CachedBoard("json|" + board + "|" + std::to_string(limit), make),
                        "application/json");
    });

    http.Get(R"(/leaderboards/([^/]+))", [this, boardQuery](const httplib::Request& req, httplib::Response& res) {
        const std::string board = req.matches[1];
        if (!Names::ValidBoard(board)) return Error(res, 422, "a board name is 1 to 128 of A-Z a-z 0-9 . _ -");
        std::int64_t limit = 50;
        std::optional<std::int64_t> around;
        if (!boardQuery(req, res, 50, limit, around)) return;
        // Allows inline styles and nothing else: a script, image or outside style sheet added to
        // the page would be blocked until this header changes too.
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("X-Content-Type-Options", "nosniff");
        auto make = [&] { return LeaderboardPage::Render(board, storage_.Board(board, limit, around)); };
        res.set_content(around ? make() : CachedBoard("page|" + board + "|" + std::to_string(limit), make),
                        "text/html; charset=utf-8");
    });

    http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        // Caught here and not left to the exception handler, so that the 503 can still name the
        // kind of storage.
        try {
            storage_.Ping();
            Reply(res, 200, {{"status", "ok"}, {"storage", storage_.Kind()}});
        } catch (const StorageError&) {
            Reply(res, 503, {{"status", "database unavailable"}, {"storage", storage_.Kind()}});
        }
    });

    http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        // The logger counts a request after its route has run, so a scrape shows up in the next
        // one.
        res.set_content(metrics_.Text(), "text/plain; version=0.0.4");
    });
}
