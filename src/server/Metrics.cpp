/*
 * Collects request and verification figures under one mutex and writes them out as Prometheus
 * text. Request and Verified add to the counters and histograms, and Text reads them all under a
 * single lock, so one scrape is consistent.
 */
#include "server/Metrics.h"

#include <sstream>

// Buckets are cumulative: a value counts in each one whose bound it does not exceed. A request of
// 0.03 s adds to the six from 0.05 to 2.5, and one of 3 s only to count and sum. The caller holds
// the mutex.
template <std::size_t N>
void Metrics::Histogram<N>::Add(const std::array<double, N>& bounds, double value) {
    for (std::size_t i = 0; i < N; ++i)
        if (value <= bounds[i]) ++counts[i];
    ++count;
    sum += value;
}

void Metrics::Request(const std::string& method, const std::string& route, int status, double seconds) {
    const std::string labels = "method=\"" + method + "\",route=\"" + route + "\",code=\"" + std::to_string(status) + "\"";
    std::lock_guard lock(mutex_);
    ++requests_[labels];
    latency_.Add(kRequestBuckets, seconds);
}

void Metrics::Verified(bool accepted, double seconds) {
    std::lock_guard lock(mutex_);
    ++(accepted ? accepted_ : rejected_);
    verifyTime_.Add(kVerifyBuckets, seconds);
}

std::int64_t Metrics::Verifications(bool accepted) const {
    std::lock_guard lock(mutex_);
    return accepted ? accepted_ : rejected_;
}

namespace {
// The counts are already cumulative and are written as they stand; +Inf is the total count.
template <typename H, typename B>
void WriteHistogram(std::ostringstream& out, const char* name, const char* help, const H& h, const B& bounds) {
    out << "# HELP " << name << " " << help << "\n# TYPE " << name << " histogram\n";
    for (std::size_t i = 0; i < bounds.size(); ++i)
        out << name << "_bucket{le=\"" << bounds[i] << "\"} " << h.counts[i] << "\n";
    out << name << "_bucket{le=\"+Inf\"} " << h.count << "\n";
    out << name << "_sum " << h.sum << "\n" << name << "_count " << h.count << "\n";
}
}  // namespace

std::string Metrics::Text() const {
    // -1 stands for an unknown length, also when no source is set. The source is asked before the
    // lock is taken, so a slow database does not hold up Request in other threads.
    std::int64_t queue = -1;
    if (queueLength_) {
        try {
            queue = queueLength_();
        } catch (const std::exception&) {
            queue = -1;  // the database is away; /healthz says so
        }
    }
    std::ostringstream out;
    std::lock_guard lock(mutex_);
    out << "# HELP shunt_http_requests_total HTTP requests answered.\n# TYPE shunt_http_requests_total counter\n";
    for (const auto& [labels, count] : requests_) out << "shunt_http_requests_total{" << labels << "} " << count << "\n";
    WriteHistogram(out, "shunt_http_request_duration_seconds", "Time to answer a request.", latency_, kRequestBuckets);
    out << "# HELP shunt_verification_queue_length Submissions waiting to be verified.\n"
           "# TYPE shunt_verification_queue_length gauge\n"
        << "shunt_verification_queue_length " << queue << "\n";
    out << "# HELP shunt_verifications_total Submissions verified by this process.\n"
           "# TYPE shunt_verifications_total counter\n"
        << "shunt_verifications_total{result=\"accepted\"} " << accepted_ << "\n"
        << "shunt_verifications_total{result=\"rejected\"} " << rejected_ << "\n";
    WriteHistogram(out, "shunt_verification_duration_seconds", "Time to replay one submission.", verifyTime_,
                   kVerifyBuckets);
    return out.str();
}
