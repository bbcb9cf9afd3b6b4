#include "services/CoroutineUtilities.h"

#include "platform/Engine.h"

namespace {
// Fixed steps add up a hair below a whole second (60 × 1/60 is not exactly 1).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Routine CoroutineUtilities::WaitForRealTime(float delay) {
    Engine* engine = Engine::Current();
    if (engine == nullptr) co_return;
    if (delay <= 0.0f) co_return;
    const double end = engine->time().realtimePrecise() + static_cast<double>(delay);
    do {
        co_await WaitForNextFrame{};
    } while (engine->time().realtimePrecise() + kTimeEpsilon < end);
}
