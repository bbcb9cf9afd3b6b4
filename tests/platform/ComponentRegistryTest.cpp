// The engine's lists of components by type: creation order, derived types in their base's
// list, late joiners at the end, the destroyed skipped that frame and gone after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Light.h"

namespace {

std::vector<std::string> Names(const PoolVector<ComponentRegistry::Member>& list, bool liveOnly = true) {
    std::vector<std::string> out;
    for (const ComponentRegistry::Member& m : list)
        if (!liveOnly || !m.component->IsDestroyed()) out.push_back(m.component->gameObject().name());
    return out;
}

TEST(ComponentRegistryTest, ListsFollowCreationOrderAcrossDerivedTypes) {
    Engine engine;
    engine.CreateObject("box1").AddComponent<BoxCollider>();
    engine.CreateObject("lamp").AddComponent<Light>();
    engine.CreateObject("ball1").AddComponent<SphereCollider>();
    // Asked for after three components exist: the list is made from what is there.
    EXPECT_EQ(Names(engine.Registered<Collider>()), (std::vector<std::string>{"box1", "ball1"}));
    EXPECT_EQ(Names(engine.Registered<SphereCollider>()), (std::vector<std::string>{"ball1"}));
    // Those made afterwards join every list of their types, at the end.
    engine.CreateObject("ball2").AddComponent<SphereCollider>();
    engine.CreateObject("box2").AddComponent<BoxCollider>();
    EXPECT_EQ(Names(engine.Registered<Collider>()), (std::vector<std::string>{"box1", "ball1", "ball2", "box2"}));
    EXPECT_EQ(Names(engine.Registered<SphereCollider>()), (std::vector<std::string>{"ball1", "ball2"}));
    EXPECT_EQ(Names(engine.Registered<Light>()), (std::vector<std::string>{"lamp"}));
    // The typed pointer is the component itself.
    for (const auto& m : engine.Registered<Collider>())
        EXPECT_EQ(static_cast<Collider*>(m.typed), dynamic_cast<Collider*>(m.component));
}

TEST(ComponentRegistryTest, DestroyedMembersAreMarkedThatFrameAndGoneAfter) {
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    a.AddComponent<BoxCollider>();
    GameObject& b = engine.CreateObject("b");
    b.AddComponent<BoxCollider>();
    GameObject& child = engine.CreateObject("child", &b);
    child.AddComponent<SphereCollider>();
    engine.CreateObject("c").AddComponent<BoxCollider>();
    ASSERT_EQ(Names(engine.Registered<Collider>()).size(), 4u);

    engine.DestroyImmediate(b);  // takes its child along
    // Still listed (their memory lives to the frame's end), but destroyed and not active.
    EXPECT_EQ(Names(engine.Registered<Collider>(), false), (std::vector<std::string>{"a", "b", "child", "c"}));
    EXPECT_EQ(Names(engine.Registered<Collider>()), (std::vector<std::string>{"a", "c"}));
    for (const auto& m : engine.Registered<Collider>()) {
        if (m.component->IsDestroyed()) {
            EXPECT_FALSE(m.component->isActiveAndEnabled());
        }
    }
    EXPECT_EQ(&engine.FindObjectOfType<Collider>()->gameObject(), &a);

    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(Names(engine.Registered<Collider>(), false), (std::vector<std::string>{"a", "c"}));

    // A type first asked for after a destroy never lists the destroyed.
    engine.Destroy(a);
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(Names(engine.Registered<BoxCollider>(), false), (std::vector<std::string>{"c"}));
}

TEST(ComponentRegistryTest, FindObjectOfTypeTakesTheFirstActiveInCreationOrder) {
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    engine.CreateObject("hidden", &parent).AddComponent<Light>();
    engine.CreateObject("second").AddComponent<Light>();
    engine.CreateObject("third").AddComponent<Light>();
    EXPECT_EQ(engine.FindObjectOfType<Light>()->gameObject().name(), "hidden");
    parent.SetActive(false);  // inactive through its parent
    EXPECT_EQ(engine.FindObjectOfType<Light>()->gameObject().name(), "second");
    std::vector<std::string> found;
    for (Light* l : engine.FindObjectsOfType<Light>()) found.push_back(l->gameObject().name());
    EXPECT_EQ(found, (std::vector<std::string>{"second", "third"}));
    parent.SetActive(true);
    EXPECT_EQ(engine.FindObjectsOfType<Light>().size(), 3u);
}

TEST(ComponentRegistryTest, CreationIndexOrdersComponentsOfAnyType) {
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    const Light& first = o.AddComponent<Light>();
    const BoxCollider& second = engine.CreateObject("p").AddComponent<BoxCollider>();
    const Light& third = o.AddComponent<Light>();
    EXPECT_LT(first.CreationIndex(), second.CreationIndex());
    EXPECT_LT(second.CreationIndex(), third.CreationIndex());
    // A copy is a new component, made later.
    o.SetActive(false);
    GameObject& copy = engine.Instantiate(o);
    EXPECT_GT(copy.GetComponent<Light>()->CreationIndex(), third.CreationIndex());
}

}  // namespace
