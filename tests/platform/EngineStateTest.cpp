// What belongs to one engine: its typed state and its handle table. Two engines in one
// process share neither.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {

struct Counter {
    int value = 0;
};

// Notes its making and its end in a log that outlives the engine.
struct Noted {
    explicit Noted(Engine& engine) : madeFor(&engine) {}
    ~Noted() {
        if (log) log->push_back("state " + name + " gone");
    }
    Engine* madeFor;
    std::vector<std::string>* log = nullptr;
    std::string name;
};
struct OtherNoted : Noted {
    using Noted::Noted;
};

// Reads a state while it goes, as a scene's component does at a quit.
class Reader : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Reader>(*this); }
    void OnDestroy() override { log->push_back("component read " + std::to_string(engine().State<Counter>().value)); }
    std::vector<std::string>* log = nullptr;
};

TEST(EngineStateTest, OneStatePerTypeMadeOnFirstUse) {
    Engine engine;
    Counter& counter = engine.State<Counter>();
    counter.value = 5;
    EXPECT_EQ(&engine.State<Counter>(), &counter);
    EXPECT_EQ(engine.State<Counter>().value, 5);
    // A type that takes the engine is made from it.
    EXPECT_EQ(engine.State<Noted>().madeFor, &engine);
    EXPECT_NE(static_cast<void*>(&engine.State<OtherNoted>()), static_cast<void*>(&engine.State<Noted>()));
}

TEST(EngineStateTest, EachEngineHasItsOwn) {
    Engine a;
    Engine b;
    a.State<Counter>().value = 1;
    EXPECT_EQ(b.State<Counter>().value, 0);
    b.State<Counter>().value = 2;
    EXPECT_EQ(a.State<Counter>().value, 1);
    EXPECT_EQ(b.State<Noted>().madeFor, &b);
}

// States outlive the scene (its components may read them as they go) and go newest first.
TEST(EngineStateTest, StatesGoWithTheEngineAfterItsSceneNewestFirst) {
    std::vector<std::string> log;
    {
        Engine engine;
        engine.State<Counter>().value = 7;
        Noted& first = engine.State<Noted>();
        first.log = &log;
        first.name = "first";
        OtherNoted& second = engine.State<OtherNoted>();
        second.log = &log;
        second.name = "second";
        engine.CreateObject("reader").AddComponent<Reader>().log = &log;
        StepFrames(engine, 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"component read 7", "state second gone", "state first gone"}));
}

// A handle resolves through its own engine's table: the same slot in another engine going
// does not touch it.
TEST(EngineStateTest, HandlesResolveThroughTheirOwnEngine) {
    Engine a;
    Engine b;
    GameObject& mine = a.CreateObject("mine");
    GameObject& theirs = b.CreateObject("theirs");
    ASSERT_EQ(mine.Id(), theirs.Id());  // the first slot of each table
    const Ref<GameObject> toMine(&mine);
    const Ref<GameObject> toTheirs(&theirs);
    b.DestroyImmediate(theirs);
    EXPECT_EQ(toTheirs, nullptr);
    EXPECT_EQ(toMine.Get(), &mine);
    GameObject& again = b.CreateObject("again");  // reuses the freed slot in b only
    EXPECT_EQ(toMine.Get(), &mine);
    EXPECT_EQ(toTheirs, nullptr);
    EXPECT_EQ(Ref<GameObject>(&again).Get(), &again);
    a.DestroyImmediate(mine);
    EXPECT_EQ(toMine, nullptr);
    EXPECT_EQ(Ref<GameObject>(&again).Get(), &again);
}

}  // namespace
