#pragma once
// The verification workers: each takes the oldest free job from the storage, replays it and
// stores the verdict. Idle workers look for work again when this process adds a submission,
// and every `pollSeconds` for work that other processes added (a shared PostgreSQL).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/Metrics.h"
#include "server/Storage.h"
#include "server/Verifier.h"

class VerifierPool {
public:
    // `onBoardChange(true)` runs on a worker's thread before an accepted score is stored and
    // ranked, `onBoardChange(false)` once that is done (or failed).
    VerifierPool(Storage& storage, Metrics& metrics, VerifyLimits limits, int workers, double pollSeconds = 0.25,
                 std::function<void(bool)> onBoardChange = {});
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // A submission was added here: wake a worker.
    void Notify();
    // Lets the verifications running finish, then joins the workers.
    void Stop();
    int Workers() const { return static_cast<int>(threads_.size()); }

private:
    void Run();

    Storage& storage_;
    Metrics& metrics_;
    VerifyLimits limits_;
    double pollSeconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t notified_ = 0;
    std::atomic<bool> stopping_{false};
    std::function<void(bool)> onBoardChange_;
    std::vector<std::thread> threads_;
};
