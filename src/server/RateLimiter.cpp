/*
 * Limits requests with one token bucket per key, refilled by arithmetic when the key is next seen,
 * so no timer is needed.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

int RateLimiter::Take(const std::string& key) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return Take(key, now);
}

int RateLimiter::Take(const std::string& key, double now) {
    // A rate of zero means no limit, and leaving here also keeps it out of the division below.
    if (perSecond_ <= 0.0) return 0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kSweepAbove) Sweep(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        bucket.tokens = std::min(burst_, bucket.tokens + (now - bucket.at) * perSecond_);
        bucket.at = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // At 30 a minute perSecond_ is 0.5, so 0.25 tokens left gives 0.75 / 0.5 = 1.5, rounded up to
    // 2 seconds.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / perSecond_)));
}

void RateLimiter::Sweep(double now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (it->second.tokens + (now - it->second.at) * perSecond_ >= burst_)
            it = buckets_.erase(it);
        else
            ++it;
    }
}
