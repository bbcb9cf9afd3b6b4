#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
// A component whose routines write what they do, with the frame they do it in.
class Scripted : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Scripted>(*this); }

    void Note(const std::string& s) { log->push_back(s + "@" + std::to_string(engine().time().frameCount())); }

    Routine WaitSecondsThenNote(float s, std::string label) {
        Note(label + ":begin");
        co_await WaitForSeconds{s};
        Note(label + ":end");
    }
    Routine EndOfFrameTwice() {
        co_await WaitForEndOfFrame{};
        Note("eof1");
        co_await WaitForEndOfFrame{};
        Note("eof2");
    }
    Routine NextFrameTwice() {
        co_await WaitForNextFrame{};
        Note("next1");
        co_await WaitForNextFrame{};
        Note("next2");
    }
    Routine Outer() {
        Note("outer:begin");
        co_await StartRoutine(WaitSecondsThenNote(0.1f, "inner"));
        Note("outer:after-inner");
        co_await Inline();
        Note("outer:end");
    }
    Routine Inline() {
        Note("inline:begin");
        co_await WaitForNextFrame{};
        Note("inline:end");
    }
    Routine Forever(std::string label) {
        for (;;) {
            Note(label);
            co_await WaitForNextFrame{};
        }
    }
    Routine Spawner() {
        co_await WaitForNextFrame{};
        Note("spawner");
        // Started during another routine's resume: runs now, up to its first wait.
        StartRoutine(WaitSecondsThenNote(0.0f, "spawned"));
        Note("spawner:after");
    }
    Routine Named() {
        for (;;) {
            Note("named");
            co_await WaitForNextFrame{};
        }
    }
    void Awake() override { RegisterRoutine("Named", &Scripted::Named); }
};

struct RoutineFixture : ::testing::Test {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    Scripted* s = nullptr;
    void SetUp() override {
        s = &engine.CreateObject("host").AddComponent<Scripted>();
        s->log = &log;
        StepFrames(engine, 1);  // frame 1: started
        log.clear();
    }
    bool Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};
}  // namespace

TEST_F(RoutineFixture, SecondsWaitResumesOnTheFrameTheTimeIsReached) {
    // Started in frame 1 at t = 1/60; 0.8 s later is frame 49 (t = 49/60).
    s->StartRoutine(s->WaitSecondsThenNote(0.8f, "w"));
    StepFrames(engine, 47);
    EXPECT_EQ(log, std::vector<std::string>{"w:begin@1"});
    StepFrames(engine, 1);
    EXPECT_EQ(log.back(), "w:end@49");
}

TEST_F(RoutineFixture, SecondsWaitFollowsTheTimeScale) {
    s->StartRoutine(s->WaitSecondsThenNote(0.1f, "w"));
    engine.time().SetTimeScale(0.0f);
    StepFrames(engine, 30);
    EXPECT_FALSE(Has("w:end@7"));
    EXPECT_EQ(log.size(), 1u);
    engine.time().SetTimeScale(1.0f);
    StepFrames(engine, 6);
    EXPECT_EQ(log.back(), "w:end@37");
}

TEST_F(RoutineFixture, EndOfFrameResumesThisFrameNextFrameResumesNext) {
    s->StartRoutine(s->EndOfFrameTwice());  // started between frames (after frame 1)
    s->StartRoutine(s->NextFrameTwice());
    StepFrames(engine, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"next1@2", "eof1@2", "next2@3", "eof2@3"}));
}

TEST_F(RoutineFixture, WaitingForAnotherRoutineAndInlineChild) {
    s->StartRoutine(s->Outer());
    StepFrames(engine, 12);
    // inner: 0.1 s from frame 1 → frame 7; outer resumes in the next routine step (frame 8);
    // the inline child runs at once and ends a frame later.
    EXPECT_EQ(log, (std::vector<std::string>{"outer:begin@1", "inner:begin@1", "inner:end@7",
                                             "outer:after-inner@8", "inline:begin@8", "inline:end@9",
                                             "outer:end@10"}));
}

TEST_F(RoutineFixture, StopByNameAndByRegisteredName) {
    s->StartRoutine(s->Forever("a"), "A");
    s->StartRoutine("Named");
    StepFrames(engine, 1);
    s->StopRoutine("A");
    StepFrames(engine, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "named@1", "a@2", "named@2", "named@3"}));
    s->StopRoutine("Named");
    StepFrames(engine, 2);
    EXPECT_EQ(log.back(), "named@3");
    EXPECT_EQ(engine.routines().RunningCount(s), 0u);
}

TEST_F(RoutineFixture, UnknownRegisteredNameLogsAndStartsNothing) {
    const RoutineHandle h = s->StartRoutine("Missing");
    EXPECT_FALSE(h);
    EXPECT_EQ(engine.routines().RunningCount(s), 0u);
}

TEST_F(RoutineFixture, DestroyingTheOwnerEndsItsRoutinesAndFreesWaiters) {
    auto& other = engine.CreateObject("other").AddComponent<Scripted>();
    other.log = &log;
    const RoutineHandle victim = other.StartRoutine(other.Forever("victim"));
    s->StartRoutine([](RoutineHandle h, Scripted* self) -> Routine {
        co_await h;
        self->Note("waiter:resumed");
    }(victim, s));
    StepFrames(engine, 1);
    engine.Destroy(other.gameObject());
    StepFrames(engine, 3);
    // The object leaves at the end of frame 3: its routine runs in frame 3 and never again,
    // and the routine waiting for it goes on in the next frame.
    EXPECT_TRUE(Has("victim@3"));
    EXPECT_FALSE(Has("victim@4"));
    EXPECT_TRUE(Has("waiter:resumed@4"));
    EXPECT_FALSE(victim.IsRunning());
}

TEST_F(RoutineFixture, RoutineStartedDuringAnotherRunsAtOnce) {
    s->StartRoutine(s->Spawner());
    StepFrames(engine, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"spawner@2", "spawned:begin@2", "spawner:after@2", "spawned:end@3"}));
}

TEST_F(RoutineFixture, DestroyedSuspendedRoutineRunsItsLocalsDestructors) {
    struct Flag {
        bool* f;
        ~Flag() { *f = true; }
    };
    bool destroyed = false;
    s->StartRoutine([](bool* d) -> Routine {
        Flag flag{d};
        for (;;) co_await WaitForNextFrame{};
    }(&destroyed));
    StepFrames(engine, 2);
    EXPECT_FALSE(destroyed);
    engine.DestroyImmediate(s->gameObject());
    EXPECT_TRUE(destroyed);
}
