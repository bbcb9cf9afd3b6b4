#pragma once
// Counters and histograms for /metrics, in the Prometheus text format. Safe from several threads.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class Metrics {
public:
    // `route` is the pattern (/v1/submissions/{id}), never the raw path: one series per route.
    void Request(const std::string& method, const std::string& route, int status, double seconds);
    void Verified(bool accepted, double seconds);
    // The queue length is asked for when scraped (the database knows it across processes).
    void SetQueueLength(std::function<std::int64_t()> queueLength) { queueLength_ = std::move(queueLength); }
    std::string Text() const;

    std::int64_t Verifications(bool accepted) const;

private:
    static constexpr std::array<double, 12> kRequestBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.02,
                                                               0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    static constexpr std::array<double, 10> kVerifyBuckets = {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};
    template <std::size_t N>
    struct Histogram {
        std::array<std::uint64_t, N> counts{};
        std::uint64_t count = 0;
        double sum = 0.0;
        void Add(const std::array<double, N>& bounds, double value);
    };

    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> requests_;  // key: labels
    Histogram<kRequestBuckets.size()> latency_;
    Histogram<kVerifyBuckets.size()> verifyTime_;
    std::int64_t accepted_ = 0, rejected_ = 0;
    std::function<std::int64_t()> queueLength_;
};
