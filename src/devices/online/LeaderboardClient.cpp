#include "devices/online/LeaderboardClient.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <httplib.h>

namespace {
std::string ErrorText(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "connection refused or unreachable";
        case httplib::Error::ConnectionTimeout: return "timed out connecting";
        case httplib::Error::Read: return "timed out or cut off reading the answer";
        case httplib::Error::Write: return "cut off sending the request";
        case httplib::Error::SSLConnection: return "TLS handshake failed";
        case httplib::Error::SSLServerVerification: return "the server's TLS certificate was not accepted";
        case httplib::Error::Canceled: return "cancelled";
        default: return "request failed (" + httplib::to_string(error) + ")";
    }
}

bool WorthRetrying(const OnlineAnswer& answer) {
    return answer.status == 0 || answer.status == 429 || answer.status >= 500;
}
}  // namespace

LeaderboardClient::LeaderboardClient(LeaderboardUrl url, OnlineTiming timing)
    : url_(std::move(url)), timing_(std::move(timing)) {
    http_ = std::make_unique<httplib::Client>(url_.Origin());
    auto micros = [](double seconds) {
        return std::chrono::microseconds(static_cast<std::int64_t>(std::max(0.0, seconds) * 1e6));
    };
    http_->set_connection_timeout(micros(timing_.connectSeconds));
    http_->set_read_timeout(micros(timing_.readSeconds));
    http_->set_write_timeout(micros(timing_.readSeconds));
    // A connection per request: a game sends a few a minute, and an idle kept one would hold
    // one of the server's threads (and its shutdown) for nothing.
    http_->set_keep_alive(false);
    if (url_.https) {
        // Always verified: the token goes in every post.
        std::error_code ec;
        if (!timing_.trustedCertificates.empty())
            http_->set_ca_cert_path(timing_.trustedCertificates.c_str());
        else if (std::filesystem::exists("/etc/ssl/certs/ca-certificates.crt", ec))
            http_->set_ca_cert_path("/etc/ssl/certs/ca-certificates.crt");
        http_->enable_server_certificate_verification(true);
    }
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
    if (!worker_.joinable()) return dropped_;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Give the queue its time, then cut the request in progress short.
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(timing_.drainSeconds),
                       [this] { return inbox_.empty() && drainOver_; });
        drainOver_ = true;
    }
    wake_.notify_all();
    http_->stop();
    worker_.join();
    return dropped_;
}

void LeaderboardClient::Run() {
    for (;;) {
        OnlineRequest request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !inbox_.empty(); });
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
    httplib::Headers headers;
    if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
    const std::string path = url_.prefix + request.path;
    for (std::size_t attempt = 0;; ++attempt) {
        answer.attempts = static_cast<int>(attempt + 1);
        httplib::Result result = request.method == "GET"    ? http_->Get(path.c_str(), headers)
                                 : request.method == "POST" ? http_->Post(path.c_str(), headers, request.body, "application/json")
                                                            : http_->Patch(path.c_str(), headers, request.body, "application/json");
        double pause = attempt < timing_.backoffSeconds.size() ? timing_.backoffSeconds[attempt] : -1.0;
        if (result) {
            answer.status = result->status;
            answer.body = result->body;
            answer.error.clear();
            if (answer.status == 429 && result->has_header("Retry-After"))
                pause = std::min(timing_.maxRetryAfterSeconds,
                                 std::max(pause, std::atof(result->get_header_value("Retry-After").c_str())));
        } else {
            answer.status = 0;
            answer.body.clear();
            answer.error = ErrorText(result.error());
            // A certificate that does not check out will not on the next try either.
            if (result.error() == httplib::Error::SSLServerVerification) return answer;
        }
        if (!WorthRetrying(answer) || pause < 0.0) return answer;
        // Stopping: no more pauses, the queue behind this one still wants its turn.
        std::unique_lock lock(mutex_);
        if (stop_) return answer;
        if (wake_.wait_for(lock, std::chrono::duration<double>(pause), [this] { return stop_; })) return answer;
    }
}
