#pragma once
// The engine's clock. Game time is the sum of the scaled frame times actually applied, so
// with a fixed step the n-th frame's time is the same in every run.
#include <cstdint>

// Slack for comparing sums of frame times with a moment: 60 steps of 1/60 s add up a hair
// short of a whole second.
inline constexpr double kTimeEpsilon = 1e-6;

class Time {
public:
    float deltaTime() const { return static_cast<float>(delta_); }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    float time() const { return static_cast<float>(time_); }
    double timePrecise() const { return time_; }
    // Real time since start: advances with every frame's unscaled time, whatever the scale.
    float realtimeSinceStartup() const { return static_cast<float>(realtime_); }
    double realtimePrecise() const { return realtime_; }
    float timeScale() const { return scale_; }
    void SetTimeScale(float scale) { scale_ = scale < 0.0f ? 0.0f : scale; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    std::int64_t frameCount() const { return frameCount_; }

    // Called by the engine at the start of each frame.
    void Advance(double unscaledSeconds) {
        unscaledDelta_ = unscaledSeconds;
        delta_ = unscaledSeconds * static_cast<double>(scale_);
        time_ += delta_;
        realtime_ += unscaledSeconds;
        ++frameCount_;
    }

private:
    double delta_ = 0.0;
    double unscaledDelta_ = 0.0;
    double time_ = 0.0;
    double realtime_ = 0.0;
    float scale_ = 1.0f;
    int targetFrameRate_ = -1;
    std::int64_t frameCount_ = 0;
};
