// shunt_server_load: drives a running shunt-server on loopback.
//   load  URL CLIENTS SECONDS POST_INTERVAL [RATE]
//                                             clients read the top ten and post real games;
//                                             RATE: requests a second per client (0: flat out)
//   burst URL CLIENTS COUNT IDS_FILE          posts as fast as it can, one line per 202
//   check URL IDS_FILE DEADLINE_SECONDS       every id decided, the board consistent
// Loopback only: the URL must be http://127.0.0.1:PORT.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RecordedGames.h"
#include "server/Tokens.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
// Returns 0 for any other prefix and for a port that is not a number; main answers 0 or less with
// the usage text.
int PortOf(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) return 0;
    return std::atoi(url.c_str() + prefix.size());
}

// Each thread makes its own client, so requests run in parallel, each over its own kept-alive
// connection. TCP_NODELAY keeps small requests from being held back, which would distort the
// latencies.
httplib::Client Client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(10, 0);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    return c;
}

// The replay is binary, so it travels as base64 inside the JSON string.
std::string PostBody(const BenchGame& g) {
    return json{{"score", g.score}, {"replay", Tokens::EncodeBase64(g.replay)}}.dump();
}

// Sorts the caller's vector in place and picks index p * size, capped at the last element. With
// 200 samples, p = 0.99 gives index 198, and p = 1.0 gives 200, capped to 199, the maximum.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Returns the new player's token, or an empty string when the request fails or the answer is not
// 201. Callers must test for empty.
std::string Register(httplib::Client& c, int i) {
    auto res = c.Post("/v1/players", json{{"name", "load " + std::to_string(i)}}.dump(), "application/json");
    if (!res || res->status != 201) {
        std::fprintf(stderr, "register: %s\n", res ? (std::to_string(res->status) + " " + res->body).c_str()
                                                   : httplib::to_string(res.error()).c_str());
        return {};
    }
    return json::parse(res->body)["token"];
}

// The games are recorded and encoded before any thread starts, so that work stays out of the
// measurement. Each client registers, waits at a common gate, then sends requests one at a time
// until its time is up. The exit code is 1 if any client counted an error.
int Load(int port, int clients, double seconds, double postInterval, double rate) {
    std::fprintf(stderr, "recording games to post...\n");
    const std::vector<BenchGame> games = RecordGames({1, 2, 3, 4, 5, 6, 7, 8}, 150);
    if (games.empty()) return 1;
    std::vector<std::string> bodies;
    for (const BenchGame& g : games) bodies.push_back(PostBody(g));
    struct Stats {
        std::vector<double> reads, posts;
        long errors = 0, limited = 0;
        std::map<std::string, long> kinds;
    };
    // Sized before the threads start and never resized, so each thread can hold a reference to its
    // own element and write there without a lock.
    std::vector<Stats> stats(static_cast<std::size_t>(clients));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            Stats& s = stats[static_cast<std::size_t>(i)];
            auto c = Client(port);
            const std::string token = Register(c, i);
            if (token.empty()) {
                // The thread must not return here: the main thread waits until ready equals the
                // client count and would wait forever.
                ++s.errors;
                ++s.kinds["register"];
            }
            httplib::Headers auth = {{"Authorization", "Bearer " + token}};
            ++ready;
            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            // Spread the first posts over the interval, so they do not all come at once.
            auto nextPost = Clock::now() + std::chrono::duration<double>(postInterval * (i + 0.5) / clients);
            // Counts this client's posts. With i it picks the body, so clients start on different
            // games and move on with each post: with eight bodies, client 7 sends body 7, then
            // body 0.
            int n = 0;
            // Each client's own phase: two hundred clients ticking together would be a herd.
            auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(rate > 0 ? (i + 0.5) / clients / rate : 0.0));
            while (Clock::now() < end) {
                if (rate > 0) {
                    // An open loop: the next request is due at its time, however late the last.
                    due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
                    // If the last reply came late, due is already past and this returns at once,
                    // so the client catches up. At 2 requests a second, a reply that takes 1.2 s
                    // leaves two overdue requests, which go out back to back.
                    std::this_thread::sleep_until(due);
                }
                // Latency is counted from the actual send, not from due, so time spent behind a
                // slow earlier request is not included.
                const auto t0 = Clock::now();
                const bool post = t0 >= nextPost;
                httplib::Result res = post ? c.Post("/v1/leaderboards/shunt_best_scores/scores", auth,
                                                    bodies[static_cast<std::size_t>(i + n) % bodies.size()],
                                                    "application/json")
                                           : c.Get("/v1/leaderboards/shunt_best_scores?limit=10");
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                const int want = post ? 202 : 200;
                // A transport failure carries no status, so this test must come before any use of
                // res->status.
                if (!res) {
                    ++s.errors;
                    ++s.kinds[std::string(post ? "post: " : "read: ") + httplib::to_string(res.error())];
                } else if (res->status == 429) {
                    // Rate-limited answers are tallied apart from errors and do not make the run
                    // fail.
                    ++s.limited;
                } else if (res->status != want) {
                    ++s.errors;
                    ++s.kinds[std::string(post ? "post: " : "read: ") + std::to_string(res->status)];
                }
                (post ? s.posts : s.reads).push_back(ms);
                if (post) {
                    // Steps from the scheduled time, not from now, so delays do not lower the post
                    // rate. A failed post also uses up its turn.
                    nextPost += std::chrono::duration<double>(postInterval);
                    ++n;
                }
            }
        });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto t0 = Clock::now();
    // Opens the gate only after every client has registered, so registration is outside the
    // measured period.
    go = true;
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // The raw samples are merged before the percentiles are taken, because percentiles of single
    // clients cannot be combined into one for all.
    Stats all;
    for (Stats& s : stats) {
        all.reads.insert(all.reads.end(), s.reads.begin(), s.reads.end());
        all.posts.insert(all.posts.end(), s.posts.begin(), s.posts.end());
        all.errors += s.errors;
        all.limited += s.limited;
        for (const auto& [kind, count] : s.kinds) all.kinds[kind] += count;
    }
    // Counts every request sent, including failed and rate-limited ones.
    const double total = static_cast<double>(all.reads.size() + all.posts.size());
    std::printf("clients %d, %.1f s: %.0f requests/s (%zu reads, %zu posts of real games), errors %ld, 429s %ld\n", clients,
                wall, total / wall, all.reads.size(), all.posts.size(), all.errors, all.limited);
    for (const auto& [kind, count] : all.kinds) std::printf("  error %s: %ld\n", kind.c_str(), count);
    std::printf("reads: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", Percentile(all.reads, 0.5), Percentile(all.reads, 0.99),
                Percentile(all.reads, 1.0));
    std::printf("posts: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", Percentile(all.posts, 0.5), Percentile(all.posts, 0.99),
                Percentile(all.posts, 1.0));
    return all.errors == 0 ? 0 : 1;
}

// The clients share one counter and post until it reaches count or the server stops answering.
// Each id from a 202 goes to the ids file, which Check reads later.
int Burst(int port, int clients, int count, const std::string& idsFile) {
    const std::vector<BenchGame> games = RecordGames({1, 2, 3}, 150);
    if (games.empty()) return 1;
    std::vector<std::string> bodies;
    for (const BenchGame& g : games) bodies.push_back(PostBody(g));
    // A forged claim now and then: those must end rejected, never ranked.
    for (const BenchGame& g : games) {
        // The replay stays as recorded and only the claimed score goes up by 7. The forged bodies
        // follow the real ones, so with three games posts 0 to 2 are real, 3 to 5 forged, 6 to 8
        // real again.
        BenchGame forged = g;
        forged.score += 7;
        bodies.push_back(PostBody(forged));
    }
    // Append mode, so several bursts can gather their ids in one file for a single check.
    std::FILE* out = std::fopen(idsFile.c_str(), "a");
    if (!out) return 1;
    std::mutex mutex;
    std::atomic<int> sent{0}, accepted{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            auto c = Client(port);
            const std::string token = Register(c, 1000 + i);
            if (token.empty()) {
                ++failed;
                return;
            }
            httplib::Headers auth = {{"Authorization", "Bearer " + token}};
            // The atomic increment gives every post number to exactly one thread. A number whose
            // post fails is not tried again.
            for (int n = sent++; n < count; n = sent++) {
                auto res = c.Post("/v1/leaderboards/shunt_best_scores/scores", auth,
                                  bodies[static_cast<std::size_t>(n) % bodies.size()], "application/json");
                if (!res) {
                    ++failed;
                    return;  // the server went away
                }
                // Any other status, such as 429, still uses up its number, so fewer than count ids
                // may be written.
                if (res->status != 202) continue;
                const auto id = json::parse(res->body)["submission_id"].get<std::int64_t>();
                // The lock keeps lines from different threads in step with their flush. Flushing
                // each id means it is in the file even if this process is stopped soon after.
                std::lock_guard lock(mutex);
                std::fprintf(out, "%lld\n", static_cast<long long>(id));
                std::fflush(out);
                ++accepted;
            }
        });
    for (auto& t : threads) t.join();
    std::fclose(out);
    // Clients cut off do not change the exit code.
    std::printf("burst: %d answered 202, %d clients cut off\n", accepted.load(), failed.load());
    return 0;
}

int Check(int port, const std::string& idsFile, double deadline) {
    std::vector<std::int64_t> ids;
    std::ifstream in(idsFile);
    for (std::int64_t id; in >> id;) ids.push_back(id);
    // If the server gave the same id twice, the set is smaller than the list, and the final test
    // fails on that.
    std::set<std::int64_t> unique(ids.begin(), ids.end());
    auto c = Client(port);
    const auto end = Clock::now() + std::chrono::duration<double>(deadline);
    std::map<std::string, int> counts;
    std::map<std::int64_t, std::int64_t> bestAccepted;  // player -> best accepted score
    for (;;) {
        // Every pass asks for all ids again, so the tallies start from zero; otherwise an id seen
        // as pending and later accepted would count twice.
        counts.clear();
        bestAccepted.clear();
        for (std::int64_t id : unique) {
            auto res = c.Get(("/v1/submissions/" + std::to_string(id)).c_str());
            if (!res || res->status != 200) {
                // A failed request counts as missing too, not only an unknown id.
                ++counts["missing"];
                continue;
            }
            const json j = json::parse(res->body);
            ++counts[j["status"].get<std::string>()];
            if (j["status"] == "accepted") {
                auto& best = bestAccepted[j["player_id"].get<std::int64_t>()];
                // A new map entry starts at 0, so accepted scores of 40, 90 and 60 leave 90.
                best = std::max(best, j["score"].get<std::int64_t>());
            }
        }
        // Only pending ids keep the loop going; missing ones do not. The test follows a full pass,
        // so even a deadline of 0 asks for each id once.
        if (counts["pending"] == 0 || Clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The board: one entry per player, at that player's best accepted score among these.
    auto res = c.Get("/v1/leaderboards/shunt_best_scores?limit=100");
    std::set<std::int64_t> seen;
    int wrong = 0;
    if (res && res->status == 200) {
        for (const json& e : json::parse(res->body)["entries"]) {
            const auto player = e["player_id"].get<std::int64_t>();
            if (!seen.insert(player).second) ++wrong;  // twice on the board
            // A player with no accepted score among these ids is skipped, since the board may hold
            // entries from other runs.
            if (bestAccepted.count(player) && bestAccepted[player] != e["score"].get<std::int64_t>()) ++wrong;
        }
    } else {
        // A board that cannot be fetched counts as inconsistent.
        ++wrong;
    }
    std::printf("check: %zu ids (%zu distinct): %d accepted, %d rejected, %d pending, %d missing; board %s\n",
                ids.size(), unique.size(), counts["accepted"], counts["rejected"], counts["pending"], counts["missing"],
                wrong ? "INCONSISTENT" : "one entry per player at its best");
    // Rejected ids do not fail the check, because Burst sends forged scores on purpose.
    return (ids.size() == unique.size() && counts["pending"] == 0 && counts["missing"] == 0 && !wrong) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int port = argc > 2 ? PortOf(argv[2]) : 0;
    if (port <= 0) {
        std::fprintf(stderr, "usage: shunt_server_load load|burst|check http://127.0.0.1:PORT ...\n");
        return 2;
    }
    // argc includes the program name and the mode, so 6 means RATE was left out; it then becomes
    // 0, which sends without pacing.
    if (mode == "load" && (argc == 6 || argc == 7))
        return Load(port, std::atoi(argv[3]), std::atof(argv[4]), std::atof(argv[5]), argc == 7 ? std::atof(argv[6]) : 0.0);
    if (mode == "burst" && argc == 6) return Burst(port, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (mode == "check" && argc == 5) return Check(port, argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "shunt_server_load: wrong arguments for '%s'\n", mode.c_str());
    return 2;
}
