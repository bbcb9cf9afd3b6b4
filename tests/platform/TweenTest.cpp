/*
 * Checks the easing curves at known points, then runs tweens on a live engine and compares
 * transforms with values worked out by hand. The tween tests share a fixture that makes one
 * object, lets it start and then advances 0.1 s a frame, so a linear one-second tween covers a
 * tenth of its way per step. A counting component on that object records completions.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "support/Recorder.h"

namespace {
class Counter : public Component {
public:
    int completions = 0;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Counter>(*this); }
    void Done() { ++completions; }
};

// Zeroes its object's scale when it starts, as a block does before it pops in.
class ZeroOnStart : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ZeroOnStart>(*this); }
    void Start() override { transform().SetLocalScale(Vector3(0.0f)); }
};

struct TweenFixture : ::testing::Test {
    Engine engine;
    GameObject* obj = nullptr;
    Counter* counter = nullptr;
    void SetUp() override {
        obj = &engine.CreateObject("tweened");
        counter = &obj->AddComponent<Counter>();
        // Gets the object's start phase over before a test asks for a tween. This step uses the
        // default frame length, not 0.1 s.
        StepFrames(engine, 1);
    }
    // 10 fps makes the arithmetic easy to follow.
    void Step(int frames) { StepFrames(engine, frames, 0.1); }
    float X() const { return obj->transform().position().x; }
};
}  // namespace

TEST(EaseTest, CurvesAtTheirKeyPoints) {
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::Linear, 0.25f), 0.25f);
    EXPECT_NEAR(Easing::Evaluate(Ease::EaseOutBack, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Easing::Evaluate(Ease::EaseOutBack, 1.0f), 1.0f, 1e-6f);
    // easeOutBack overshoots the target before settling.
    EXPECT_GT(Easing::Evaluate(Ease::EaseOutBack, 0.6f), 1.05f);
    // The curve is 1 - 2^(-10t), so halfway through it stands at 1 - 2^-5 = 31/32.
    EXPECT_NEAR(Easing::Evaluate(Ease::EaseOutExpo, 0.5f), 1.0f - 1.0f / 32.0f, 1e-6f);
}

TEST_F(TweenFixture, DefaultEaseIsEaseOutExpoAndEndsExactlyOnTarget) {
    // No ease is given, so the position after 0.5 s tells which default applies: 9.6875 for
    // EaseOutExpo, where Linear would give 5.
    Tween::MoveTo(*obj, Vector3(10, 0, 0), TweenOptions{.duration = 1.0f});
    Step(5);
    EXPECT_NEAR(X(), 10.0f * (1.0f - 1.0f / 32.0f), 1e-4f);
    Step(5);
    EXPECT_FLOAT_EQ(X(), 10.0f);
    EXPECT_EQ(engine.tweens().Count(*obj), 0u);
}

TEST_F(TweenFixture, LinearDelayAndCompletionCalledOnce) {
    Tween::MoveTo(*obj, Vector3(10, 0, 0),
                  TweenOptions{.duration = 1.0f, .ease = Ease::Linear, .delay = 0.5f,
                               .onComplete = Call(counter, &Counter::Done)});
    Step(4);
    EXPECT_FLOAT_EQ(X(), 0.0f);  // still waiting out the delay
    // Ten frames make 1.0 s, of which 0.5 s was delay, so the linear move is half done.
    Step(6);
    EXPECT_NEAR(X(), 5.0f, 1e-4f);
    Step(5);
    EXPECT_FLOAT_EQ(X(), 10.0f);
    EXPECT_EQ(counter->completions, 1);
    Step(10);
    EXPECT_EQ(counter->completions, 1);
}

TEST_F(TweenFixture, EaseOutBackOvershootsThenSettles) {
    Tween::ScaleTo(*obj, Vector3(2.0f), TweenOptions{.duration = 1.0f, .ease = Ease::EaseOutBack});
    // Keeps the largest value seen, because the overshoot is gone again by the last frame.
    float peak = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Step(1);
        peak = std::max(peak, obj->transform().localScale().x);
    }
    EXPECT_GT(peak, 2.0f);
    EXPECT_FLOAT_EQ(obj->transform().localScale().x, 2.0f);
}

TEST_F(TweenFixture, NewRequestReplacesTheRunningOneOfTheSameKind) {
    Tween::MoveTo(*obj, Vector3(10, 0, 0), TweenOptions{.duration = 1.0f, .ease = Ease::Linear,
                                                         .onComplete = Call(counter, &Counter::Done)});
    Step(5);
    Tween::MoveTo(*obj, Vector3(-10, 0, 0), TweenOptions{.duration = 1.0f, .ease = Ease::Linear});
    // A tween of another kind is not affected.
    Tween::ScaleTo(*obj, Vector3(3.0f), TweenOptions{.duration = 0.5f, .ease = Ease::Linear});
    // Long enough for both new tweens: the move needs ten frames and the scale five.
    Step(10);
    EXPECT_FLOAT_EQ(X(), -10.0f);
    EXPECT_EQ(counter->completions, 0);  // the replaced one never completes
    EXPECT_FLOAT_EQ(obj->transform().localScale().x, 3.0f);
}

TEST_F(TweenFixture, IdenticalRequestIsDroppedAndTheRunningOneGoesOn) {
    const TweenOptions opts{.duration = 1.0f, .ease = Ease::Linear, .onComplete = Call(counter, &Counter::Done)};
    Tween::MoveTo(*obj, Vector3(10, 0, 0), opts);
    Step(5);
    Tween::MoveTo(*obj, Vector3(10, 0, 0), opts);  // would restart from x = 5 if accepted
    // A restart from x = 5 would be only halfway to 10 by now, at 7.5, with no completion counted.
    Step(5);
    EXPECT_FLOAT_EQ(X(), 10.0f);
    EXPECT_EQ(counter->completions, 1);
}

TEST_F(TweenFixture, LastOfTwoRequestsInOneInstantWins) {
    // A squash and its restore asked for together leave the object resting.
    Tween::ScaleTo(*obj, Vector3(1.0f, 0.8f, 1.0f), TweenOptions{.duration = 0.15f});
    Tween::ScaleTo(*obj, Vector3(1.0f), TweenOptions{.duration = 0.15f});
    // Three frames are 0.3 s, twice the duration, so either request would have finished; a
    // surviving squash would leave y at 0.8.
    Step(3);
    EXPECT_FLOAT_EQ(obj->transform().localScale().y, 1.0f);
}

TEST_F(TweenFixture, ZeroDurationJumpsOnItsFirstStep) {
    Tween::MoveTo(*obj, Vector3(3, 0, 0), TweenOptions{.duration = 0.0f, .ease = Ease::Linear, .delay = 0.2f,
                                                        .onComplete = Call(counter, &Counter::Done)});
    Step(1);
    EXPECT_FLOAT_EQ(X(), 0.0f);
    // The second frame brings the elapsed time to the 0.2 s delay, and with no duration to run the
    // move lands and completes at once.
    Step(1);
    EXPECT_FLOAT_EQ(X(), 3.0f);
    EXPECT_EQ(counter->completions, 1);
}

TEST_F(TweenFixture, LoopRestartIsSeamlessAndCompletesEachTurn) {
    Tween::MoveLocalX(*obj, 4.0f, TweenOptions{.duration = 1.0f, .ease = Ease::Linear, .loop = LoopType::Restart,
                                               .onComplete = Call(counter, &Counter::Done)});
    StepFrames(engine, 1, 0.25);
    StepFrames(engine, 1, 1.0);  // 1.25 s in: a quarter into the second turn
    // The 0.25 s beyond the end of the first turn is carried over: 4 * 0.25 = 1. Dropping it would
    // put x at 0.
    EXPECT_NEAR(obj->transform().localPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(counter->completions, 1);
    StepFrames(engine, 4, 0.25);
    EXPECT_NEAR(obj->transform().localPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(counter->completions, 2);
}

TEST_F(TweenFixture, RotateByTurnsAboutTheLocalAxis) {
    Tween::RotateBy(*obj, Vector3(0, 90, 0), TweenOptions{.duration = 1.0f, .ease = Ease::Linear});
    Step(5);
    EXPECT_NEAR(obj->transform().eulerAngles().y, 45.0f, 1e-3f);
    Step(5);
    EXPECT_NEAR(obj->transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TweenFixture, StartValueIsTakenAfterTheComponentsHaveStarted) {
    // Requested before its object's Start zeroes the scale: it grows from zero.
    GameObject& block = engine.CreateObject("block");
    block.AddComponent<ZeroOnStart>();
    Tween::ScaleTo(block, Vector3(0.9f), TweenOptions{.duration = 1.0f, .ease = Ease::Linear});
    // A tenth of the way from 0 to 0.9 is 0.09; a start value of 1 would give 0.99 instead.
    Step(1);
    EXPECT_NEAR(block.transform().localScale().x, 0.09f, 1e-4f);
}

TEST_F(TweenFixture, TweenEndsWithItsObjectAndPausesWhileInactive) {
    Tween::MoveTo(*obj, Vector3(10, 0, 0), TweenOptions{.duration = 1.0f, .ease = Ease::Linear});
    Step(2);
    obj->SetActive(false);
    // If these five frames counted, the tween would reach 10; with the pause, 2 + 3 active frames
    // give x = 5.
    Step(5);
    obj->SetActive(true);
    Step(3);
    EXPECT_NEAR(X(), 5.0f, 1e-4f);
    engine.Destroy(*obj);
    // The count is read one frame after the destruction and covers the whole engine, not just this
    // object.
    Step(1);
    EXPECT_EQ(engine.tweens().Count(), 0u);
}
