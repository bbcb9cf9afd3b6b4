#pragma once
// Helpers for the screen tests: a fixed-rate stepper that reports when something happened.
#include <functional>

#include "platform/Engine.h"
#include "support/Recorder.h"

// Steps frames until `done` holds after a frame (at most `maxFrames`); returns the game time
// of that frame, or -1 when it never held.
inline double StepUntil(Engine& engine, const std::function<bool()>& done, int maxFrames = 6000) {
    for (int i = 0; i < maxFrames; ++i) {
        StepFrames(engine, 1);
        if (done()) return engine.time().timePrecise();
    }
    return -1.0;
}

// One 60 Hz frame, the slack allowed after a planned time for whole-frame delays.
inline constexpr double kFrame = 1.0 / 60.0;
