// The whole frame in one log: every step a component can take part in, in the order that
// docs/ENGINE.md ("Frame order") writes down. When one changes, so must the other.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Collider.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "support/FakeGamesService.h"
#include "support/Recorder.h"

namespace {
using Log = std::vector<std::string>;

// Writes every engine callback, its routines' wakes and its tween's completion into one log.
class Probe : public Component {
public:
    Probe(Log& log, std::string label) : log(&log), label(std::move(label)) {}
    Log* log;
    std::string label;
    // Set in the scene: what the probe does in its Update of a given frame.
    std::function<void(Probe&, std::int64_t frame)> script;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Probe>(*this); }
    void Note(const std::string& what) const {
        log->push_back("f" + std::to_string(engine().time().frameCount()) + " " + label + ":" + what);
    }

    void Awake() override { Note("awake"); }
    void Start() override { Note("start"); }
    void OnTriggerEnter(Collider& other) override { Note("enter " + other.gameObject().name()); }
    void OnBeginDrag(const PointerEventData&) override { Note("drag begin"); }
    void OnDrag(const PointerEventData&) override { Note("drag"); }
    void Update() override {
        Note("update");
        if (script) script(*this, engine().time().frameCount());
    }
    void OnDestroy() override { Note("destroy"); }
    void TweenDone() { Note("tween done"); }

    Routine NextFrameThenEndOfFrame() {
        co_await WaitForNextFrame{};
        Note("next frame");
        co_await WaitForEndOfFrame{};
        Note("end of frame");
    }
    Routine EndOfThisFrame() {
        co_await WaitForEndOfFrame{};
        Note("end of this frame");
    }
    Routine Seconds() {
        co_await WaitForSeconds{1.0f / 60.0f};
        Note("seconds");
    }
    Routine Child() {
        co_await WaitForNextFrame{};
        Note("child ends");
    }
    Routine Parent() {
        co_await Child();
        Note("parent after child");
    }
};

// Notes the frame's draw.
class DrawNote : public FrameDrawer {
public:
    explicit DrawNote(Log& log) : log_(log) {}
    void Draw(Engine& engine) override { log_.push_back("f" + std::to_string(engine.time().frameCount()) + " draw"); }

private:
    Log& log_;
};

Probe& AddProbe(Engine& engine, Log& log, const char* name) {
    // Given its log as it is made: a probe made outside a scene build wakes at once.
    return engine.CreateObject(name).AddComponent<Probe>(log, name);
}
}  // namespace

TEST(FrameOrderTest, EveryStepOfTheFrameInTheDocumentedOrder) {
    Log log;
    Engine engine;
    FakeGamesService games;
    engine.SetGamesService(&games);
    DrawNote draw(log);
    engine.SetDrawer(&draw);

    engine.RegisterScene("Scenes/One", [&log](Engine& e) {
        Probe& a = AddProbe(e, log, "a");
        a.gameObject().AddComponent<BoxCollider>();
        a.gameObject().AddComponent<DragArea>();  // no rect: the whole screen
        a.script = [&log](Probe& self, std::int64_t frame) {
            Engine& en = self.engine();
            if (frame == 1) {
                self.StartRoutine(self.NextFrameThenEndOfFrame());
                self.StartRoutine(self.EndOfThisFrame());
                self.StartRoutine(self.Seconds());
                self.StartRoutine(self.Parent());
                Tween::MoveTo(self.gameObject(), Vector3(0.0f, 0.0f, 0.5f),
                              TweenOptions{.duration = 1.5f / 60.0f, .onComplete = Call(&self, &Probe::TweenDone)});
                // Made during an Update: it wakes at once, starts next frame, and its
                // collider, over a's, makes a contact then.
                Probe& b = AddProbe(en, log, "b");
                b.gameObject().AddComponent<SphereCollider>().radius = 0.3f;
                en.games().SignIn([&en, &log](bool) {
                    log.push_back("f" + std::to_string(en.time().frameCount()) + " service answer");
                });
            } else if (frame == 2) {
                en.Destroy(*en.Find("b"));
                en.LoadScene("Scenes/Two");
            }
        };
    });
    engine.RegisterScene("Scenes/Two", [&log](Engine& e) { AddProbe(e, log, "c"); });

    engine.LoadSceneNow("Scenes/One");
    const auto frame = [&](std::vector<PointerSample> samples) {
        engine.input().BeginFrame();
        for (const PointerSample& s : samples) engine.input().AddPointerSample(s);
        engine.Frame(1.0 / 60.0);
    };
    using Kind = PointerSample::Kind;
    frame({{Kind::Down, 0, {100.0f, 100.0f}, {200.0f, 200.0f}}});
    frame({{Kind::Move, 0, {200.0f, 100.0f}, {400.0f, 200.0f}}, {Kind::Move, 0, {220.0f, 100.0f}, {440.0f, 200.0f}}});
    frame({});

    const Log expected = {
        // scene load (LoadSceneNow): the scene is built, then its components wake
        "f0 a:awake",
        // frame 1: Start → Update (a makes b, which wakes at once) → draw → end-of-frame waits
        "f1 a:start",
        "f1 a:update",
        "f1 b:awake",
        "f1 draw",
        "f1 a:end of this frame",
        // frame 2, every step:
        "f2 b:start",                 // Start of components that have not started
        "f2 a:enter b",               // trigger contacts, both sides
        "f2 b:enter a",
        "f2 a:drag begin",            // pointer notifications
        "f2 a:drag",
        "f2 a:update",                // Update, creation order
        "f2 b:update",
        "f2 a:tween done",            // tweens and their completion calls
        "f2 a:next frame",            // routine step, in start order
        "f2 a:seconds",
        "f2 a:child ends",            // ... and a waiter goes on in the step its child ends
        "f2 a:parent after child",
        "f2 draw",                    // draw
        "f2 a:end of frame",          // end-of-frame waits
        "f2 b:destroy",               // destroys
        "f2 a:destroy",               // scene load: the old scene goes, the new one wakes
        "f2 c:awake",
        "f2 service answer",          // service answers
        // frame 3: the new scene starts
        "f3 c:start",
        "f3 c:update",
        "f3 draw",
    };
    EXPECT_EQ(log, expected);
    engine.SetDrawer(nullptr);
}
