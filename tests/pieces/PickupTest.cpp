#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pieces/BlueGem.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "platform/Engine.h"
#include "platform/ParticleSystem.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-3f;
const Vector3 kCell(1.0f, 0.5f, 2.0f);

class PickupTest : public ::testing::Test {
protected:
    template <class T>
    T& Make(const std::string& name) {
        GameObject& o = engine.CreateObject(name);
        o.SetTag("Item");
        o.transform().SetPosition(kCell);
        T& pickup = o.template AddComponent<T>();
        GameObject& burst = engine.CreateObject(name + " burst", &o);
        pickup.particle = &burst.AddComponent<ParticleSystem>();
        return pickup;
    }
    static float Yaw(const GameObject& o) { return o.transform().eulerAngles().y; }

    Engine engine;
};

struct BobCase {
    const char* name;
    float distance;
    float speed;
    float heights[4];  // at game time 0.25, 0.5, 0.75 and 1.0
};

class ItemBobTest : public PickupTest, public ::testing::WithParamInterface<BobCase> {};

TEST_P(ItemBobTest, BobsInStepWithTheGameClock) {
    Item& item = Make<Item>("item");
    item.distance = GetParam().distance;
    item.speed = GetParam().speed;
    for (float h : GetParam().heights) {
        StepFrames(engine, 1, 0.25);
        const Vector3 p = item.transform().position();
        EXPECT_NEAR(p.y, kCell.y + h, kEps) << "at " << engine.time().time();
        EXPECT_NEAR(p.x, kCell.x, kEps);
        EXPECT_NEAR(p.z, kCell.z, kEps);
    }
    EXPECT_FALSE(item.particle->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Settings, ItemBobTest,
                         ::testing::Values(BobCase{"UpAndDown", 0.2f, 2.0f, {0.0f, 0.2f, 0.0f, -0.2f}},
                                           BobCase{"Slow", 0.2f, 1.0f, {-0.1f, 0.0f, 0.1f, 0.2f}},
                                           BobCase{"NoSpeedRestsLow", 0.2f, 0.0f, {-0.2f, -0.2f, -0.2f, -0.2f}},
                                           BobCase{"NoDistanceStill", 0.0f, 3.0f, {0.0f, 0.0f, 0.0f, 0.0f}}),
                         [](const ::testing::TestParamInfo<BobCase>& info) { return std::string(info.param.name); });

TEST_F(PickupTest, GemTurnsOncePerFiveSecondsWithoutEnd) {
    Gem& gem = Make<Gem>("gem");
    StepFrames(engine, 5, 0.25);  // the turn starts with the first frame
    EXPECT_NEAR(Yaw(gem.gameObject()), 90.0f, kEps);
    StepFrames(engine, 20, 0.25);
    EXPECT_NEAR(Yaw(gem.gameObject()), 90.0f, kEps);
    EXPECT_FALSE(gem.particle->gameObject().activeSelf());
}

TEST_F(PickupTest, BlueGemTurnsOnlyItsSphere) {
    BlueGem& gem = Make<BlueGem>("bluegem");
    GameObject& sphere = engine.CreateObject("sphere", &gem.gameObject());
    gem.sphere = &sphere;
    StepFrames(engine, 10, 0.25);
    EXPECT_NEAR(Yaw(sphere), 180.0f, kEps);
    EXPECT_NEAR(Yaw(gem.gameObject()), 0.0f, kEps);
    EXPECT_FALSE(gem.particle->gameObject().activeSelf());
}

template <class T>
void ExpectRemoveShrinksAndGoes(Engine& engine, T& pickup) {
    StepFrames(engine, 1, 0.05);
    Ref<GameObject> ref(&pickup.gameObject());
    Ref<GameObject> burst(&pickup.particle->gameObject());
    pickup.Remove();
    EXPECT_TRUE(burst->activeSelf());
    StepFrames(engine, 5, 0.05);  // 0.25 s
    EXPECT_NEAR(ref->transform().localScale().x, 0.0f, kEps);
    StepFrames(engine, 4, 0.05);
    EXPECT_TRUE(ref);
    StepFrames(engine, 1, 0.05);  // 0.5 s
    EXPECT_FALSE(ref);
}

TEST_F(PickupTest, RemoveBurstsShrinksAndDestroysHalfASecondLater) {
    ExpectRemoveShrinksAndGoes(engine, Make<Item>("item"));
    ExpectRemoveShrinksAndGoes(engine, Make<Gem>("gem"));
}

}  // namespace
