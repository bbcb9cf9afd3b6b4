/*
 * Drives a real engine through object copies, handles, activation, delayed destruction and scene
 * loads, and checks what the components saw. Recorders write their callbacks into a log that the
 * tests compare whole or by suffix, and StepFrames moves the engine on where a step waits for a
 * frame. A log is declared before its engine, because locals are destroyed in reverse order and
 * the teardown still writes to it.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
// Holds references the way a block holds its particles and light.
class Holder : public Component {
public:
    // One reference of each sort the copy must handle: an object and a component inside the copied
    // hierarchy, an object outside it, and a list that mixes both.
    Ref<GameObject> child;
    Ref<Recorder> inside;
    Ref<GameObject> outside;
    std::vector<Ref<GameObject>> list;
    // The copy constructor takes the references as they stand, still aimed at the original's
    // objects; the remapping checked below has to come on top of this.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Holder>(*this); }
};

// Keeps the entries that end in the suffix, in log order. An entry shorter than the suffix is
// skipped first, since the subtraction would wrap around on an unsigned size.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(l);
    return out;
}
}  // namespace

TEST(GameObjectTest, CopyRemapsReferencesInsideTheHierarchyOnly) {
    Engine engine;
    GameObject& elsewhere = engine.CreateObject("elsewhere");
    GameObject& tmpl = engine.CreateObject("template");
    GameObject& spark = engine.CreateObject("spark", &tmpl);
    spark.transform().SetLocalPosition(Vector3(0, 1, 0));
    auto& rec = spark.AddComponent<Recorder>();
    auto& h = tmpl.AddComponent<Holder>();
    h.child = Ref<GameObject>(&spark);
    h.inside = Ref<Recorder>(&rec);
    h.outside = Ref<GameObject>(&elsewhere);
    h.list = {Ref<GameObject>(&spark), Ref<GameObject>(&elsewhere)};
    // Hidden only after everything is attached, so the copy has an inactive state to inherit.
    tmpl.SetActive(false);

    // Instantiating through a component copies its whole object with the children and returns the
    // matching component of the copy. The quaternion takes w first, so this is no rotation.
    Holder& copy = engine.Instantiate(h, Vector3(5, 0, 2), glm::quat(1, 0, 0, 0));
    GameObject& root = copy.gameObject();
    ASSERT_NE(&root, &tmpl);
    EXPECT_FALSE(root.activeSelf());  // a copy of a hidden template starts hidden
    // An assertion that stops the test, because the next line indexes the first child.
    ASSERT_EQ(root.transform().children().size(), 1u);
    GameObject& sparkCopy = root.transform().children()[0]->gameObject();
    EXPECT_EQ(copy.child.Get(), &sparkCopy);
    EXPECT_EQ(copy.inside.Get(), sparkCopy.GetComponent<Recorder>());
    EXPECT_EQ(copy.outside.Get(), &elsewhere);
    EXPECT_EQ(copy.list[0].Get(), &sparkCopy);
    EXPECT_EQ(copy.list[1].Get(), &elsewhere);
    // The child keeps its local offset: the root at (5, 0, 2) plus (0, 1, 0) gives (5, 1, 2).
    EXPECT_EQ(sparkCopy.transform().position(), Vector3(5, 1, 2));
    // The original is untouched.
    EXPECT_EQ(h.child.Get(), &spark);
}

TEST(GameObjectTest, CopyUnderAParentUsesWorldPlacement) {
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    parent.transform().SetPosition(Vector3(10, 0, 0));
    GameObject& tmpl = engine.CreateObject("template");
    // Position and rotation are given in world space even with a parent, so the local position has
    // to be worked out: x is 1 - 10 = -9.
    GameObject& copy = engine.Instantiate(tmpl, Vector3(1, 2, 3), Transform::QuatFromEuler(Vector3(0, 90, 0)), &parent);
    EXPECT_EQ(copy.transform().parent(), &parent.transform());
    EXPECT_NEAR(glm::distance(copy.transform().position(), Vector3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(copy.transform().localPosition().x, -9.0f, 1e-5f);
    EXPECT_NEAR(copy.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST(GameObjectTest, HandlesGoNoneWhenTheObjectIsDestroyed) {
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    auto& rec = a.AddComponent<Recorder>();
    Ref<GameObject> ra(&a);
    Ref<Recorder> rr(&rec);
    // Destroy only marks the object. Handles still find it until the frame step below carries the
    // destruction out, and then the handle to its component goes none as well.
    engine.Destroy(a);
    EXPECT_TRUE(ra);  // still there until the end of the frame
    StepFrames(engine, 1);
    EXPECT_TRUE(ra == nullptr);
    EXPECT_TRUE(rr == nullptr);
    // A new object in the reused slot does not revive the old handle.
    GameObject& b = engine.CreateObject("b");
    EXPECT_TRUE(ra == nullptr);
    EXPECT_EQ(Ref<GameObject>(&b).Get(), &b);
}

TEST(GameObjectTest, ActivationAndActiveInScene) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    // Switched off before the child exists, so the child's component is added without waking. That
    // leaves time to attach the log and still catch its Awake, unlike a component on an active
    // object.
    parent.SetActive(false);
    GameObject& child = engine.CreateObject("child", &parent);
    auto& rec = child.AddComponent<Recorder>();
    rec.log = &log;
    rec.label = "c";
    rec.logUpdates = false;
    // The child's own flag stays on; only the state combined with its parents is off.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    StepFrames(engine, 2);
    EXPECT_TRUE(log.empty());  // no Awake, no Start while inside an inactive parent
    // The search by type passes over components on inactive objects; the same call finds this one
    // once the parent is on.
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    parent.SetActive(true);
    // Awake runs inside SetActive itself, with no frame in between, while Start waits for the next
    // frame.
    EXPECT_EQ(log, std::vector<std::string>{"c:awake"});
    StepFrames(engine, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"c:awake", "c:start"}));
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), &rec);
    // Update logging is off, so the counter is what shows that an inactive object gets no updates.
    const int before = rec.updates;
    child.SetActive(false);
    StepFrames(engine, 3);
    EXPECT_EQ(rec.updates, before);
}

TEST(GameObjectTest, StepsRunInCreationOrder) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    for (const char* name : {"first", "second", "third"}) {
        auto& r = engine.CreateObject(name).AddComponent<Recorder>();
        r.log = &log;
        r.label = name;
    }
    // Within a frame each step goes through all objects before the next step begins: three starts,
    // then three updates, then the second frame's three updates.
    StepFrames(engine, 2);
    // (Their Awake ran inside AddComponent, before the log was attached.)
    EXPECT_EQ(log, (std::vector<std::string>{"first:start", "second:start", "third:start", "first:update",
                                             "second:update", "third:update", "first:update", "second:update",
                                             "third:update"}));
}

TEST(GameObjectTest, SceneAwakeRunsAfterTheWholeSceneExists) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    // Starts at -1 so that an Awake that never ran differs from one that found nothing.
    int foundAtAwake = -1;
    struct Counting : Component {
        int* found = nullptr;
        std::unique_ptr<Component> Clone() const override { return std::make_unique<Counting>(*this); }
        // Dereferences a pointer that is set only after AddComponent returns, so it relies on
        // Awake being held back until the scene is built.
        void Awake() override { *found = static_cast<int>(engine().FindObjectsOfType<Recorder>().size()); }
    };
    engine.RegisterScene("Scenes/A", [&](Engine& e) {
        // Created ahead of the recorders on purpose: finding both of them proves that no Awake ran
        // during the build.
        e.CreateObject("counter").AddComponent<Counting>().found = &foundAtAwake;
        for (int i = 0; i < 2; ++i) {
            auto& r = e.CreateObject("r").AddComponent<Recorder>();
            r.log = &log;
            r.label = "a" + std::to_string(i);
        }
    });
    engine.LoadSceneNow("Scenes/A");
    EXPECT_EQ(foundAtAwake, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a0:awake", "a1:awake"}));
}

TEST(GameObjectTest, DelayedDestroyAndDestroyImmediate) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    auto& late = engine.CreateObject("late").AddComponent<Recorder>();
    late.log = &log;
    late.label = "late";
    late.logUpdates = false;
    auto& now = engine.CreateObject("now").AddComponent<Recorder>();
    now.log = &log;
    now.label = "now";
    now.logUpdates = false;
    StepFrames(engine, 1, 0.1);
    // The delay runs on game time from this call. Four frames of 0.1 s reach 0.4 s and the object
    // stays; the fifth reaches 0.5 s and it goes.
    engine.Destroy(late.gameObject(), 0.5f);
    StepFrames(engine, 4, 0.1);
    EXPECT_EQ(Only(log, "destroy").size(), 0u);
    StepFrames(engine, 1, 0.1);
    EXPECT_EQ(Only(log, "destroy"), std::vector<std::string>{"late:destroy"});
    Ref<Recorder> handle(&now);
    // No frame step follows: OnDestroy has run and the handle is none by the time the call
    // returns.
    engine.DestroyImmediate(now.gameObject());
    EXPECT_TRUE(handle == nullptr);
    EXPECT_EQ(Only(log, "destroy"), (std::vector<std::string>{"late:destroy", "now:destroy"}));
}

TEST(GameObjectTest, SceneLoadReplacesAllButKeptObjects) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    engine.RegisterScene("Scenes/A", [&](Engine& e) {
        auto& r = e.CreateObject("a").AddComponent<Recorder>();
        r.log = &log;
        r.label = "a";
        r.logUpdates = false;
        auto& keep = e.CreateObject("kept").AddComponent<Recorder>();
        keep.log = &log;
        keep.label = "kept";
        keep.logUpdates = false;
        // Marked during the build, so the load of the second scene passes over this object and its
        // recorder logs no destroy.
        e.DontDestroyOnLoad(keep.gameObject());
    });
    engine.RegisterScene("Scenes/B", [&](Engine& e) { e.CreateObject("b"); });
    engine.LoadSceneNow("Scenes/A");
    StepFrames(engine, 1);
    // Only asks for the load. The old scene stays searchable until the next frame ends, unlike
    // with LoadSceneNow.
    engine.LoadScene("Scenes/B");
    EXPECT_NE(engine.Find("a"), nullptr);  // the load happens at the end of the frame
    StepFrames(engine, 1);
    EXPECT_EQ(engine.ActiveScene(), "Scenes/B");
    EXPECT_EQ(engine.Find("a"), nullptr);
    EXPECT_NE(engine.Find("kept"), nullptr);
    EXPECT_NE(engine.Find("b"), nullptr);
    EXPECT_EQ(Only(log, "destroy"), std::vector<std::string>{"a:destroy"});
}
