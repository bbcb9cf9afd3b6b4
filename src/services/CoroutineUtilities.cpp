#include "services/CoroutineUtilities.h"

#include "platform/Engine.h"

Routine CoroutineUtilities::WaitForRealTime(float delay) {
    Engine* engine = Engine::Current();
    if (engine == nullptr) co_return;
    if (delay <= 0.0f) co_return;
    const double end = engine->time().realtimePrecise() + static_cast<double>(delay);
    do {
        co_await WaitForNextFrame{};
    } while (engine->time().realtimePrecise() + kTimeEpsilon < end);
}
