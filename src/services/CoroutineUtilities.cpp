#include "services/CoroutineUtilities.h"

#include "platform/Time.h"

// The clock is the engine's, which outlives every routine its components run.
Routine CoroutineUtilities::WaitForRealTime(const Time& clock, float delay) {
    if (delay <= 0.0f) co_return;
    const double end = clock.realtimePrecise() + static_cast<double>(delay);
    do {
        co_await WaitForNextFrame{};
    } while (clock.realtimePrecise() + kTimeEpsilon < end);
}
