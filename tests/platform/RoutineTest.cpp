#include <gtest/gtest.h>

#include <ostream>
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
    // inner: 0.1 s from frame 1 → frame 7; outer goes on in the same step in which inner
    // ends; the inline child runs at once, ends a frame later, and outer ends with it.
    EXPECT_EQ(log, (std::vector<std::string>{"outer:begin@1", "inner:begin@1", "inner:end@7",
                                             "outer:after-inner@7", "inline:begin@7", "inline:end@8",
                                             "outer:end@8"}));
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

// ---- routines that own what they wait for -----------------------------------------------

namespace {
// Runs until it is ended; its local's destructor says when its frame goes.
Routine Ticker(Scripted* self, std::string label, bool* ended) {
    struct Mark {
        bool* ended;
        ~Mark() { *ended = true; }
    } mark{ended};
    for (;;) {
        self->Note(label);
        co_await WaitForNextFrame{};
    }
}

// parent → middle (inline child) → grandchild on another component; plus a routine the
// parent starts there without waiting for it, which is not its own.
Routine Middle(Scripted* helper, bool* grandchildEnded) {
    co_await helper->StartRoutine(Ticker(helper, "grandchild", grandchildEnded));
}
Routine Parent(Scripted* self, Scripted* helper, bool* grandchildEnded, bool* freeEnded) {
    helper->StartRoutine(Ticker(helper, "free", freeEnded));
    self->Note("parent");
    co_await Middle(helper, grandchildEnded);
    self->Note("parent:after");  // never: the grandchild never ends by itself
}

enum class Ending { StopByName, StopAll, DestroyOwner, DestroyOwnerNow };
struct EndingCase {
    const char* name;
    Ending ending;
    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class RoutineOwnershipTest : public ::testing::TestWithParam<EndingCase> {};
}  // namespace

TEST_P(RoutineOwnershipTest, EndingTheParentEndsWhatItWaitsForAndNothingElse) {
    std::vector<std::string> log;
    Engine engine;
    auto& s = engine.CreateObject("host").AddComponent<Scripted>();
    auto& helper = engine.CreateObject("helper").AddComponent<Scripted>();
    s.log = helper.log = &log;
    StepFrames(engine, 1);
    bool grandchildEnded = false, freeEnded = false;
    s.StartRoutine(Parent(&s, &helper, &grandchildEnded, &freeEnded), "Parent");
    StepFrames(engine, 2);
    ASSERT_EQ(log, (std::vector<std::string>{"free@1", "parent@1", "grandchild@1", "free@2", "grandchild@2",
                                             "free@3", "grandchild@3"}));
    ASSERT_EQ(engine.routines().RunningCount(), 4u);  // parent, middle, grandchild, free

    switch (GetParam().ending) {
        case Ending::StopByName: s.StopRoutine("Parent"); break;
        case Ending::StopAll: s.StopAllRoutines(); break;
        case Ending::DestroyOwner: engine.Destroy(s.gameObject()); break;
        case Ending::DestroyOwnerNow: engine.DestroyImmediate(s.gameObject()); break;
    }
    const bool atFrameEnd = GetParam().ending == Ending::DestroyOwner;
    EXPECT_EQ(grandchildEnded, !atFrameEnd);
    log.clear();
    StepFrames(engine, 2);

    EXPECT_TRUE(grandchildEnded);
    EXPECT_FALSE(freeEnded);
    // A Destroy takes effect at the end of the frame: the grandchild still ticks in frame 4.
    const std::vector<std::string> expected =
        atFrameEnd ? std::vector<std::string>{"free@4", "grandchild@4", "free@5"}
                   : std::vector<std::string>{"free@4", "free@5"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(engine.routines().RunningCount(&helper), 1u);  // "free" only
    EXPECT_EQ(engine.routines().RunningCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Endings, RoutineOwnershipTest,
                         ::testing::Values(EndingCase{"StopByName", Ending::StopByName},
                                           EndingCase{"StopAll", Ending::StopAll},
                                           EndingCase{"DestroyOwner", Ending::DestroyOwner},
                                           EndingCase{"DestroyOwnerNow", Ending::DestroyOwnerNow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineFixture, StoppingTheChildAloneFreesItsParentAtTheNextRoutineStep) {
    bool ended = false;
    const RoutineHandle child = s->StartRoutine(Ticker(s, "child", &ended));
    s->StartRoutine([](RoutineHandle h, Scripted* self) -> Routine {
        co_await h;
        self->Note("parent:after");
    }(child, s));
    StepFrames(engine, 1);
    s->StopRoutine(child);  // between frames 2 and 3
    EXPECT_TRUE(ended);
    StepFrames(engine, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"child@1", "child@2", "parent:after@3"}));
}

// ---- same-step resume and the routine's own clock ---------------------------------------

namespace {
// Draws nothing; notes the draw of one frame so a log shows on which side of it things ran.
class DrawNote : public FrameDrawer {
public:
    DrawNote(std::vector<std::string>& log, std::int64_t frame) : log_(log), frame_(frame) {}
    void Draw(Engine& engine) override {
        if (engine.time().frameCount() == frame_) log_.push_back("draw@" + std::to_string(frame_));
    }

private:
    std::vector<std::string>& log_;
    std::int64_t frame_;
};

enum class Innermost { Seconds, NextFrame, EndOfFrame };

// `depth` levels of routines, each waiting for the one below; the deepest waits once.
Routine Nest(Scripted* self, int depth, Innermost wait) {
    if (depth == 0) {
        switch (wait) {
            case Innermost::Seconds: co_await WaitForSeconds{0.1f}; break;
            case Innermost::NextFrame: co_await WaitForNextFrame{}; break;
            case Innermost::EndOfFrame: co_await WaitForEndOfFrame{}; break;
        }
    } else {
        co_await Nest(self, depth - 1, wait);
    }
    self->Note("level" + std::to_string(depth));
}

struct NestCase {
    const char* name;
    Innermost wait;
    std::int64_t frame;  // where the deepest level ends
    bool afterDraw;      // whether that is after the frame's draw
    friend void PrintTo(const NestCase& c, std::ostream* os) { *os << c.name; }
};
class RoutineNestingTest : public ::testing::TestWithParam<NestCase> {};
}  // namespace

TEST_P(RoutineNestingTest, EveryLevelGoesOnInTheStepTheDeepestEnds) {
    const NestCase c = GetParam();
    std::vector<std::string> log;
    Engine engine;
    DrawNote draw(log, c.frame);
    engine.SetDrawer(&draw);
    auto& s = engine.CreateObject("host").AddComponent<Scripted>();
    s.log = &log;
    StepFrames(engine, 1);
    s.StartRoutine(Nest(&s, 4, c.wait));
    StepFrames(engine, 8);
    const std::string at = "@" + std::to_string(c.frame);
    std::vector<std::string> levels;
    for (int d = 0; d <= 4; ++d) levels.push_back("level" + std::to_string(d) + at);
    std::vector<std::string> expected = levels;
    if (c.afterDraw)
        expected.insert(expected.begin(), "draw" + at);
    else
        expected.push_back("draw" + at);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
    engine.SetDrawer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Waits, RoutineNestingTest,
                         ::testing::Values(NestCase{"Seconds", Innermost::Seconds, 7, false},
                                           NestCase{"NextFrame", Innermost::NextFrame, 2, false},
                                           NestCase{"EndOfFrame", Innermost::EndOfFrame, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// Chains of waits of 0.125 s (7.5 frames at 60 per second), started in frame 1.
Routine Chain(Scripted* self) {
    for (int k = 0; k < 8; ++k) {
        co_await WaitForSeconds{0.125f};
        self->Note("tick");
    }
}
// One link per child routine, the way the board spawns its blocks: the child pauses and then
// waits for the end of the frame; the parent starts the next link as soon as one ends.
Routine Link(Scripted* self) {
    self->Note("link");
    co_await WaitForSeconds{0.125f};
    co_await WaitForEndOfFrame{};
}
Routine Links(Scripted* self) {
    for (int k = 0; k < 5; ++k) co_await Link(self);
}
// Started from a routine that woke late: it starts from the time that routine stands at.
Routine Late(Scripted* self) {
    co_await WaitForSeconds{0.125f};
    self->Note("late");
    self->StartRoutine(self->WaitSecondsThenNote(0.125f, "started"));
}
// A frame passes between the two waits: the second counts from that frame.
Routine FrameBetween(Scripted* self) {
    co_await WaitForSeconds{0.125f};
    self->Note("first");
    co_await WaitForNextFrame{};
    co_await WaitForSeconds{0.125f};
    self->Note("second");
}

struct ClockCase {
    const char* name;
    Routine (*routine)(Scripted*);
    std::vector<std::string> expected;
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
};
class RoutineClockTest : public ::testing::TestWithParam<ClockCase> {};
}  // namespace

TEST_P(RoutineClockTest, WaitsForSecondsKeepToTheClock) {
    std::vector<std::string> log;
    Engine engine;
    auto& s = engine.CreateObject("host").AddComponent<Scripted>();
    s.log = &log;
    StepFrames(engine, 1);
    s.StartRoutine(GetParam().routine(&s));
    StepFrames(engine, 70);
    EXPECT_EQ(log, GetParam().expected);
}

// Due at frame 1 + 7.5 k: the frames alternate 8 and 7 apart and eight waits take 60 frames
// (one late wake per wait, 8 frames each, would make it 64).
INSTANTIATE_TEST_SUITE_P(
    Chains, RoutineClockTest,
    ::testing::Values(
        ClockCase{"OneRoutine", &Chain,
                  {"tick@9", "tick@16", "tick@24", "tick@31", "tick@39", "tick@46", "tick@54", "tick@61"}},
        ClockCase{"ChildAfterChild", &Links, {"link@1", "link@9", "link@16", "link@24", "link@31"}},
        ClockCase{"StartedByALateRoutine", &Late, {"late@9", "started:begin@9", "started:end@16"}},
        // 10/60 + 0.125 s is frame 17.5; counted from frame 8.5 it would have been frame 16.
        ClockCase{"NotAcrossAFrame", &FrameBetween, {"first@9", "second@18"}}),
    [](const auto& info) { return std::string(info.param.name); });
