#pragma once
// The online leaderboard's network side: one worker thread takes requests from a locked inbox,
// one at a time in the order they came, and puts each answer in a locked outbox that the game
// empties between frames. Nothing here ever blocks the caller: Send and Take only hold a lock
// for a queue operation.
//
// Each request has a time-out (connecting, then each read and write); a request the server
// did not answer, or answered with 429 or a 5xx, is tried again after a growing pause (the
// server's Retry-After when it gave one). The worker logs nothing: the answers carry what went
// wrong, without the token.
//
// In the browser (devices/online/WebLeaderboardClient.cpp) there is no thread: the request in
// flight is the page's fetch, its answer comes back through a callback on the main thread, and
// a retry waits on a timer; Send and Take are the same.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "devices/online/LeaderboardUrl.h"

class HttpTransport;

struct OnlineRequest {
    std::uint64_t id = 0;
    std::string method;  // GET, POST, PATCH
    std::string path;    // below the address's prefix, e.g. /v1/players
    std::string body;    // JSON, or empty
    std::string token;   // sent as a bearer token when not empty
};

struct OnlineAnswer {
    std::uint64_t id = 0;
    int status = 0;  // 0: no answer from the server (see `error`)
    std::string body;
    std::string error;  // why there was no answer: "connection refused", "timed out" ...
    int attempts = 0;
};

struct OnlineTiming {
    double connectSeconds = 2.0;
    double readSeconds = 5.0;
    // The pauses before the second, third ... try; a request is tried once more than listed.
    std::vector<double> backoffSeconds{0.25, 0.5, 1.0, 2.0};
    double maxRetryAfterSeconds = 10.0;
    // What the worker still gets done when it is stopped (the last game's score).
    double drainSeconds = 3.0;
    // https: the certificates (PEM) a server's may be signed by; empty: the system's.
    std::string trustedCertificates;
};

class LeaderboardClient {
public:
    LeaderboardClient(LeaderboardUrl url, OnlineTiming timing);
    // Stop(): what is queued is sent for at most drainSeconds, then the rest is dropped.
    ~LeaderboardClient();
    LeaderboardClient(const LeaderboardClient&) = delete;
    LeaderboardClient& operator=(const LeaderboardClient&) = delete;

    void Send(OnlineRequest request);
    // The answers that came in since the last call, in the order of their requests.
    std::vector<OnlineAnswer> Take();
    // Ends the worker (see the destructor); returns how many requests were dropped unsent.
    std::size_t Stop();

#ifdef __EMSCRIPTEN__
    // The page's fetch came back (status 0: none, with `error`); retryAfter < 0: no header.
    void Answered(int status, std::string body, std::string error, double retryAfter);
    // The pause before a retry is over.
    void Retry();

private:
    void StartNext();
    void Fetch();

    const LeaderboardUrl url_;
    const OnlineTiming timing_;
    int handle_ = 0;  // how the page's callbacks find this client (0 once stopped)
    std::deque<OnlineRequest> inbox_;
    std::vector<OnlineAnswer> outbox_;
    std::optional<OnlineRequest> current_;
    OnlineAnswer answer_;
    bool stop_ = false;
    std::size_t dropped_ = 0;
#else
private:
    void Run();
    OnlineAnswer Perform(const OnlineRequest& request);

    const LeaderboardUrl url_;
    const OnlineTiming timing_;
    std::unique_ptr<HttpTransport> http_;  // the worker's alone; nullptr: no network module
    std::string unavailable_;              // and why
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<OnlineRequest> inbox_;
    std::vector<OnlineAnswer> outbox_;
    bool stop_ = false;
    bool drainOver_ = false;
    std::size_t dropped_ = 0;
    std::thread worker_;
#endif
};
