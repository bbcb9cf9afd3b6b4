#pragma once
// The one shared generator. Draws are defined on raw std::mt19937 outputs (never through
// the std:: distributions, whose results differ between standard libraries), so a seed
// gives the same game on every compiler and replays stay portable.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

class Random {
public:
    explicit Random(std::uint32_t seed = 0);

    // Restarts the sequence and the draw count. Scripted values still pending are kept:
    // they are the test's to consume.
    void Seed(std::uint32_t seed);

    // The next scripted value if any, else the next std::mt19937 output.
    std::uint32_t NextU32();
    // min + (max - min) * (u / 4294967295.0f) for one draw u: both ends can come out.
    float Range(float min, float max);
    // u mod k, 0 to k-1. k <= 0 gives 0 but still takes a draw, so the sequence stays aligned.
    int Index(int k);
    float Value() { return Range(0.0f, 1.0f); }

    // Queues raw values that NextU32 returns, in order, before the generator resumes.
    void Script(std::initializer_list<std::uint32_t> raw);
    void Script(const std::vector<std::uint32_t>& raw);
    // The raw value whose Range(0, 1) comes closest to f (clamped to [0, 1]).
    static std::uint32_t RawFor01(float f);

    // Draws taken since the last seeding, scripted ones included.
    std::uint64_t Draws() const { return draws_; }

private:
    std::mt19937 engine_;
    std::vector<std::uint32_t> script_;
    std::size_t scriptNext_ = 0;
    std::uint64_t draws_ = 0;
};
