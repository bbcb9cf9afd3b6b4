#include "platform/FrameStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {
// Fixed two decimals via to_chars: no locale can turn the point into a comma.
void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    v = std::round(v * 100.0) / 100.0;
    if (v == 0.0) v = 0.0;  // no "-0.00"
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (ec != std::errc{}) {
        out += "null";
        return;
    }
    out.append(buf, end);
}

void AppendField(std::string& out, const std::string& name, double v) {
    out += ',';
    out += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    AppendNumber(out, v);
}
}  // namespace

FrameStats::FrameStats(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    // Reserved, not filled: pages the run never reaches are never touched, and a stats run's
    // peak memory is the game's, not half a megabyte of zeros.
    micros_.reserve(capacity_);
}

void FrameStats::Add(double frameMicros, std::uint64_t allocationsThisFrame) {
    if (micros_.size() < capacity_)
        micros_.push_back(frameMicros);
    else
        micros_[next_] = frameMicros;
    next_ = next_ + 1 == capacity_ ? 0 : next_ + 1;
    ++count_;
    allocations_ += allocationsThisFrame;
    if (allocationsThisFrame == 0) ++framesWithoutAlloc_;
}

std::size_t FrameStats::Count() const { return count_; }

double FrameStats::Percentile(unsigned percent) const {
    const std::size_t n = std::min(count_, micros_.size());
    if (n == 0) return 0.0;
    // Reporting happens once, after the run: a sorted copy is fine here.
    std::vector<double> sorted(micros_.begin(), micros_.begin() + static_cast<std::ptrdiff_t>(n));
    // Nearest rank: the smallest value with at least percent% of samples at or below it.
    std::size_t rank = (n * percent + 99) / 100;
    rank = std::clamp<std::size_t>(rank, 1, n);
    auto nth = sorted.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(sorted.begin(), nth, sorted.end());
    return *nth;
}

double FrameStats::MedianMicros() const { return Percentile(50); }

double FrameStats::P99Micros() const { return Percentile(99); }

double FrameStats::AllocationsPerFrame() const {
    return count_ == 0 ? 0.0 : static_cast<double>(allocations_) / static_cast<double>(count_);
}

double FrameStats::FramesWithoutAllocPercent() const {
    return count_ == 0 ? 0.0 : 100.0 * static_cast<double>(framesWithoutAlloc_) / static_cast<double>(count_);
}

std::string FrameStats::JsonLine(const std::vector<std::pair<std::string, double>>& extra) const {
    std::string out = "{\"frames\":" + std::to_string(count_);
    AppendField(out, "frame_us_median", MedianMicros());
    AppendField(out, "frame_us_p99", P99Micros());
    AppendField(out, "heap_allocs_per_frame", AllocationsPerFrame());
    AppendField(out, "frames_without_alloc_pct", FramesWithoutAllocPercent());
    for (const auto& [name, value] : extra) AppendField(out, name, value);
    out += '}';
    return out;
}
