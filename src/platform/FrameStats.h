#pragma once
// Frame times and heap allocations per frame, summed up for --stats as one JSON line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FrameStats {
public:
    // Room for `capacity` frame times is taken up front, so Add never allocates and the
    // measurement does not disturb what it measures. Past that the oldest times are
    // overwritten: percentiles cover the last `capacity` frames, Count and the
    // allocation mean cover every frame.
    explicit FrameStats(std::size_t capacity = 1 << 16);

    void Add(double frameMicros, std::uint64_t allocationsThisFrame);
    std::size_t Count() const;
    // Nearest-rank percentiles; 0 when nothing was added.
    double MedianMicros() const;
    double P99Micros() const;
    double AllocationsPerFrame() const;  // mean; 0 when nothing was added
    // Share of frames that allocated nothing, in percent; 0 when nothing was added.
    double FramesWithoutAllocPercent() const;
    // {"frames":N,"frame_us_median":x,"frame_us_p99":y,"heap_allocs_per_frame":z,
    // "frames_without_alloc_pct":w} then the extra fields in order; values other than frames
    // with two decimals.
    std::string JsonLine(const std::vector<std::pair<std::string, double>>& extra = {}) const;

private:
    double Percentile(unsigned percent) const;

    std::size_t capacity_;
    std::vector<double> micros_;  // ring of the latest frame times, reserved to capacity_
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    std::uint64_t allocations_ = 0;
    std::size_t framesWithoutAlloc_ = 0;
};
