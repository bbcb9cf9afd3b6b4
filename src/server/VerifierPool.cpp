/*
 * Runs worker threads that take submissions from storage, replay them and store the verdicts. Each
 * worker loops on its own: take a job, verify it, finish it, or sleep when there is none. Waiting
 * ends on a notification, on stopping or after the poll interval, so jobs nobody announced here
 * are still found. Storage errors are logged and cost the worker its queue, which it reopens on
 * the next round.
 */
#include "server/VerifierPool.h"

#include <chrono>
#include <string>

#include "server/Migrations.h"
#include "server/ServerLog.h"

VerifierPool::VerifierPool(Storage& storage, Metrics& metrics, VerifyLimits limits, int workers, double pollSeconds,
                           std::function<void(bool)> onBoardChange)
    : storage_(storage),
      metrics_(metrics),
      limits_(limits),
      pollSeconds_(pollSeconds),
      onBoardChange_(std::move(onBoardChange)) {
    // At least one worker runs, even for zero or a negative count. The threads start last, when
    // the members set above are ready for Run.
    if (workers < 1) workers = 1;
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
}

VerifierPool::~VerifierPool() { Stop(); }

void VerifierPool::Notify() {
    {
        std::lock_guard lock(mutex_);
        // A counter, not a flag: each worker compares it with the value it last saw, so one
        // worker's waking does not clear the news for another.
        ++notified_;
    }
    wake_.notify_one();
}

// A worker in the middle of a replay finishes it and stores its verdict before the join returns. A
// second call finds nothing joinable, so the destructor may follow an explicit Stop.
void VerifierPool::Stop() {
    stopping_ = true;
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void VerifierPool::Run() {
    std::unique_ptr<JobQueue> queue;
    std::uint64_t seen = 0;
    while (!stopping_) {
        std::optional<Job> job;
        try {
            if (!queue) queue = storage_.OpenJobQueue();
            job = queue->Take();
        } catch (const std::exception& e) {
            ServerLog::Line(std::string("verifier: cannot take a job: ") + e.what());
            queue.reset();  // a fresh connection next time
        }
        if (!job) {
            std::unique_lock lock(mutex_);
            // A job announced while Take was finding nothing has already raised the counter, so
            // the wait returns at once and the worker looks again.
            wake_.wait_for(lock, std::chrono::duration<double>(pollSeconds_),
                           [&] { return stopping_ || notified_ != seen; });
            seen = notified_;
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        VerifyResult result;
        try {
            result = VerifyReplay(job->replay, job->score, limits_);
        } catch (const std::exception& e) {
            // Our side failed (no temporary folder): the job stays for another try.
            ServerLog::Line(std::string("verifier: submission ") + std::to_string(job->submissionId) +
                            " not verified: " + e.what());
            try {
                queue->Release(*job);
            } catch (const std::exception&) {
                queue.reset();
            }
            // The released job is free to be taken again, so without this pause a lasting failure
            // would spin on it.
            std::this_thread::sleep_for(std::chrono::duration<double>(pollSeconds_));
            continue;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Around the commit of an accepted score, the boards kept in memory are not trusted.
        struct BoardChange {
            const std::function<void(bool)>& call;
            bool on;
            // Calls true before the commit and false when the scope ends, after the catch below,
            // so the pair is closed even if Finish throws. Rejections change no board and make no
            // call.
            BoardChange(const std::function<void(bool)>& c, bool accepted) : call(c), on(accepted && c) {
                if (on) call(true);
            }
            ~BoardChange() {
                if (on) call(false);
            }
        } change(onBoardChange_, result.verdict.accepted);
        try {
            // False means the submission was already decided, so it is neither counted nor logged
            // a second time.
            if (queue->Finish(*job, result.verdict, NowMs())) {
                metrics_.Verified(result.verdict.accepted, seconds);
                if (ServerLog::AccessLog())
                    ServerLog::Line("verified submission " + std::to_string(job->submissionId) + ": " +
                                    (result.verdict.accepted ? "accepted" : "rejected (" + result.verdict.reason + ")") +
                                    ", " + std::to_string(result.frames) + " frames in " +
                                    std::to_string(static_cast<int>(seconds * 1000)) + " ms");
            }
        } catch (const std::exception& e) {
            ServerLog::Line(std::string("verifier: cannot store the verdict of submission ") +
                            std::to_string(job->submissionId) + ": " + e.what());
            queue.reset();
        }
    }
}
