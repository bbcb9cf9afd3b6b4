/*
 * Checks that a wait for real time ends in the first frame at which its delay has passed, whatever
 * the time scale. The table starts the wait as a routine of its own and follows its handle; the
 * last test awaits it inside another routine and compares frame numbers.
 */
#include "services/CoroutineUtilities.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {

// Runs one real-time wait and notes the frame it ended in.
class Waiter : public Component {
public:
    // Cloning copies the component, endedAt included.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Waiter>(*this); }
    std::int64_t endedAt = -1;
    Routine Wait(float delay) {
        co_await CoroutineUtilities::WaitForRealTime(engine().time(), delay);
        endedAt = engine().time().frameCount();
    }
};

struct Case {
    const char* name;
    float delay;
    float timeScale;
    // Real seconds times 60 frames, so 2 seconds take 120 frames even at half speed, not 240.
    int framesToEnd;  // 0: ends inside the start call
};

class WaitForRealTimeTest : public ::testing::TestWithParam<Case> {};

TEST_P(WaitForRealTimeTest, EndsInTheFirstFrameAtWhichTheDelayHasPassed) {
    const Case c = GetParam();
    Engine engine;
    Waiter& waiter = engine.CreateObject("Waiter").AddComponent<Waiter>();
    StepFrames(engine, 1);
    engine.time().SetTimeScale(c.timeScale);
    const std::int64_t start = engine.time().frameCount();
    // Started on its own, the routine's handle is empty exactly when it ended without waiting.
    const RoutineHandle handle = waiter.StartRoutine(CoroutineUtilities::WaitForRealTime(engine.time(), c.delay));
    EXPECT_EQ(static_cast<bool>(handle), c.framesToEnd > 0);
    if (c.framesToEnd == 0) return;
    // Stops one frame short, then takes the last one, so that ending early and ending late both
    // fail.
    StepFrames(engine, c.framesToEnd - 1);
    EXPECT_TRUE(handle.IsRunning()) << "ended early";
    StepFrames(engine, 1);
    EXPECT_FALSE(handle.IsRunning()) << "still waiting " << c.framesToEnd << " frames after frame " << start;
}

INSTANTIATE_TEST_SUITE_P(
    Delays, WaitForRealTimeTest,
    ::testing::Values(Case{"Zero", 0.0f, 1.0f, 0}, Case{"Negative", -1.0f, 1.0f, 0},
                      Case{"OneSecond", 1.0f, 1.0f, 60}, Case{"OneSecondPaused", 1.0f, 0.0f, 60},
                      Case{"TwoSecondsAtHalfSpeed", 2.0f, 0.5f, 120}, Case{"ATinyDelayWaitsAFrame", 0.001f, 1.0f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitForRealTimeTest, AZeroWaitLetsTheCallerGoOnInTheSameFrame) {
    Engine engine;
    Waiter& waiter = engine.CreateObject("Waiter").AddComponent<Waiter>();
    StepFrames(engine, 1);
    waiter.StartRoutine(waiter.Wait(0.0f));
    // Equal frame numbers mean that the co_await never suspended for a frame.
    EXPECT_EQ(waiter.endedAt, engine.time().frameCount());
}

}  // namespace
