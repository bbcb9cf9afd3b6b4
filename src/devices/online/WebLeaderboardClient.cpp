// The online leaderboard's network side in the browser: the page's fetch, one request at a
// time in the order they came, each answer into the outbox Take empties. The same time-outs,
// retries and pauses as the desktop's worker.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "devices/online/LeaderboardClient.h"

namespace {
// Live clients by handle: a fetch that comes back after its client went finds nothing.
std::map<int, LeaderboardClient*>& Clients() {
    static std::map<int, LeaderboardClient*> clients;
    return clients;
}
int g_nextHandle = 1;

LeaderboardClient* Find(int handle) {
    const auto at = Clients().find(handle);
    return at == Clients().end() ? nullptr : at->second;
}

bool WorthRetrying(const OnlineAnswer& answer) {
    return answer.status == 0 || answer.status == 429 || answer.status >= 500;
}

void RetryLater(void* handle) {
    if (LeaderboardClient* client = Find(static_cast<int>(reinterpret_cast<std::intptr_t>(handle)))) client->Retry();
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void shunt_fetch_done(int handle, int status, char* body, char* error, double retryAfter) {
    std::string b = body ? body : "";
    std::string e = error ? error : "";
    std::free(body);
    std::free(error);
    if (LeaderboardClient* client = Find(handle)) client->Answered(status, std::move(b), std::move(e), retryAfter);
}

// A time-out aborts the fetch (AbortController); the connection and the read share it, as
// the browser does not tell them apart.
EM_JS(void, shunt_fetch, (int handle, const char* method, const char* url, const char* body, const char* token,
                          double timeoutMs), {
    const m = UTF8ToString(method);
    const headers = {};
    const t = UTF8ToString(token);
    if (t) headers['Authorization'] = 'Bearer ' + t;
    const init = {method: m, headers: headers, cache: 'no-store', credentials: 'omit'};
    const b = UTF8ToString(body);
    if (m !== 'GET') {
        headers['Content-Type'] = 'application/json';
        init.body = b;
    }
    const abort = new AbortController();
    init.signal = abort.signal;
    let timedOut = false;
    const timer = setTimeout(function () { timedOut = true; abort.abort(); }, timeoutMs);
    const done = function (status, text, error, retryAfter) {
        clearTimeout(timer);
        _shunt_fetch_done(handle, status, text === null ? 0 : allocateUTF8(text), error === null ? 0 : allocateUTF8(error),
                          retryAfter);
    };
    fetch(UTF8ToString(url), init)
        .then(function (res) {
            const after = res.headers.get('Retry-After');
            const seconds = after === null || isNaN(parseFloat(after)) ? -1 : parseFloat(after);
            return res.text().then(function (text) { done(res.status, text, null, seconds); });
        })
        .catch(function (e) {
            done(0, null, timedOut ? 'timed out' : 'connection refused or unreachable (' + e + ')', -1);
        });
});

LeaderboardClient::LeaderboardClient(LeaderboardUrl url, OnlineTiming timing)
    : url_(std::move(url)), timing_(std::move(timing)), handle_(g_nextHandle++) {
    Clients()[handle_] = this;
}

LeaderboardClient::~LeaderboardClient() { Stop(); }

void LeaderboardClient::Send(OnlineRequest request) {
    if (stop_) return;
    inbox_.push_back(std::move(request));
    if (!current_) StartNext();
}

std::vector<OnlineAnswer> LeaderboardClient::Take() {
    std::vector<OnlineAnswer> answers;
    answers.swap(outbox_);
    return answers;
}

// A page cannot wait for its requests: what is queued is dropped, the one in flight is
// forgotten when it comes back.
std::size_t LeaderboardClient::Stop() {
    if (stop_) return dropped_;
    stop_ = true;
    dropped_ += inbox_.size();
    inbox_.clear();
    Clients().erase(handle_);
    return dropped_;
}

void LeaderboardClient::StartNext() {
    if (inbox_.empty() || stop_) return;
    current_ = std::move(inbox_.front());
    inbox_.pop_front();
    answer_ = OnlineAnswer{};
    answer_.id = current_->id;
    Fetch();
}

void LeaderboardClient::Fetch() {
    ++answer_.attempts;
    const std::string url = url_.Origin() + url_.prefix + current_->path;
    shunt_fetch(handle_, current_->method.c_str(), url.c_str(), current_->body.c_str(), current_->token.c_str(),
                std::max(0.0, timing_.connectSeconds + timing_.readSeconds) * 1000.0);
}

void LeaderboardClient::Answered(int status, std::string body, std::string error, double retryAfter) {
    if (!current_) return;
    answer_.status = status;
    answer_.body = status ? std::move(body) : std::string();
    answer_.error = status ? std::string() : std::move(error);
    const std::size_t attempt = static_cast<std::size_t>(answer_.attempts - 1);
    double pause = attempt < timing_.backoffSeconds.size() ? timing_.backoffSeconds[attempt] : -1.0;
    if (status == 429 && retryAfter >= 0.0 && pause >= 0.0)
        pause = std::min(timing_.maxRetryAfterSeconds, std::max(pause, retryAfter));
    if (WorthRetrying(answer_) && pause >= 0.0 && !stop_) {
        emscripten_async_call(RetryLater, reinterpret_cast<void*>(static_cast<std::intptr_t>(handle_)),
                              static_cast<int>(pause * 1000.0));
        return;
    }
    outbox_.push_back(std::move(answer_));
    current_.reset();
    StartNext();
}

void LeaderboardClient::Retry() {
    if (current_ && !stop_) Fetch();
}
