/*
 * Carries leaderboard requests from the game to the server on a worker thread, so network waits
 * stay off the calling thread. Send queues a request, Run takes the oldest and has Perform try it
 * until it is answered or given up, and Take hands the finished answers back. One mutex guards
 * both queues and the stop flags, and one condition variable signals new work, stopping and the
 * end of the drain.
 */
#include "devices/online/LeaderboardClient.h"

#include <algorithm>
#include <chrono>

#include "devices/online/HttpTransport.h"

namespace {
bool WorthRetrying(const OnlineAnswer& answer) {
    return answer.status == 0 || answer.status == 429 || answer.status >= 500;
}
}  // namespace

LeaderboardClient::LeaderboardClient(LeaderboardUrl url, OnlineTiming timing)
    : url_(std::move(url)), timing_(std::move(timing)) {
    HttpOptions options;
    options.origin = url_.Origin();
    options.https = url_.https;
    options.connectSeconds = timing_.connectSeconds;
    options.readSeconds = timing_.readSeconds;
    options.caCertPath = timing_.trustedCertificates;
    http_ = OpenHttpTransport(options, &unavailable_);
    // Started last, because Run uses the transport and the failure text set just above.
    worker_ = std::thread([this] { Run(); });
}

LeaderboardClient::~LeaderboardClient() { Stop(); }

void LeaderboardClient::Send(OnlineRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        inbox_.push_back(std::move(request));
    }
    wake_.notify_all();
}

std::vector<OnlineAnswer> LeaderboardClient::Take() {
    std::vector<OnlineAnswer> answers;
    std::lock_guard lock(mutex_);
    answers.swap(outbox_);
    return answers;
}

std::size_t LeaderboardClient::Stop() {
    // After the first Stop the thread is joined, so a repeat call, such as the destructor's, just
    // returns the count.
    if (!worker_.joinable()) return dropped_;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Give the queue its time, then cut the request in progress short.
    {
        std::unique_lock lock(mutex_);
        // Ends early once the worker has seen an empty inbox and set drainOver_. On a time-out,
        // the flag set below makes Run drop what is still queued.
        wake_.wait_for(lock, std::chrono::duration<double>(timing_.drainSeconds),
                       [this] { return inbox_.empty() && drainOver_; });
        drainOver_ = true;
    }
    wake_.notify_all();
    if (http_) http_->Stop();
    worker_.join();
    return dropped_;
}

void LeaderboardClient::Run() {
    for (;;) {
        OnlineRequest request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !inbox_.empty(); });
            // The wait also ends for stop_, so an empty inbox here means stopping with nothing
            // left to send.
            if (inbox_.empty() || drainOver_) {
                dropped_ += inbox_.size();
                inbox_.clear();
                drainOver_ = true;
                wake_.notify_all();
                return;
            }
            request = std::move(inbox_.front());
            inbox_.pop_front();
        }
        // Runs without the lock, so Send and Take don't wait for the network.
        OnlineAnswer answer = Perform(request);
        {
            std::lock_guard lock(mutex_);
            outbox_.push_back(std::move(answer));
        }
        wake_.notify_all();
    }
}

OnlineAnswer LeaderboardClient::Perform(const OnlineRequest& request) {
    OnlineAnswer answer;
    answer.id = request.id;
    if (!http_) {
        // No network module: no try can do better.
        answer.attempts = 1;
        answer.error = unavailable_;
        return answer;
    }
    const std::string path = url_.prefix + request.path;
    for (std::size_t attempt = 0;; ++attempt) {
        answer.attempts = static_cast<int>(attempt + 1);
        HttpReply reply = http_->Send(request.method, path, request.token, request.body);
        // -1 means no pause is left: with the four default pauses, a fifth 503 (attempt 4) is
        // returned as the answer.
        double pause = attempt < timing_.backoffSeconds.size() ? timing_.backoffSeconds[attempt] : -1.0;
        answer.status = reply.status;
        answer.body = std::move(reply.body);
        answer.error = std::move(reply.error);
        if (answer.status == 429 && reply.retryAfter >= 0.0)
            pause = std::min(timing_.maxRetryAfterSeconds, std::max(pause, reply.retryAfter));
        if (!reply.worthRetrying) return answer;
        if (!WorthRetrying(answer) || pause < 0.0) return answer;
        // Stopping: no more pauses, the queue behind this one still wants its turn.
        std::unique_lock lock(mutex_);
        if (stop_) return answer;
        // A notify from Send leaves this pause running; stop_ ends it with the last failure as the
        // answer.
        if (wake_.wait_for(lock, std::chrono::duration<double>(pause), [this] { return stop_; })) return answer;
    }
}
