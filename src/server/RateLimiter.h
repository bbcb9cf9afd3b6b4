#pragma once
// Token buckets by key (an address, a player): `perMinute` requests a minute on average, up to
// `burst` at once. Safe from several threads.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

    // 0 when the request may go on (and is counted); else the whole seconds to wait.
    // `now` is seconds on a steady clock.
    int Take(const std::string& key, double now);
    int Take(const std::string& key);
    bool Unlimited() const { return perSecond_ <= 0.0; }

private:
    struct Bucket {
        double tokens = 0.0;
        double at = 0.0;
    };
    // Full buckets say nothing: they are dropped when the table grows, so a flood of
    // addresses cannot grow it without end.
    void Sweep(double now);

    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    static constexpr std::size_t kSweepAbove = 100000;
};
