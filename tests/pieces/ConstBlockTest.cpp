/*
 * Drives a ConstBlock through game time on a bare engine and checks its growth, its material and
 * its explosion. The fixture selects level 0 and Make assembles a block by hand with the light,
 * burst and materials it refers to. Cases call OnAppear or Explode themselves where they need
 * them, then advance the clock with StepFrames, so every expected scale belongs to a known moment.
 */
#include <gtest/gtest.h>

#include <memory>

#include "pieces/ConstBlock.h"
#include "pieces/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-4f;

class ConstBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CurrentLevel throws until an index has been assigned, so a level is selected before any
        // block takes its first frame.
        LevelManager::SetCurrentLevelIndex(engine, 0);
        for (int i = 0; i < 3; ++i) mats.push_back(std::make_shared<Material>("stone" + std::to_string(i)));
    }
    void TearDown() override {
    }

    // Light, burst, materials and maxScale are filled in before any frame runs, so the block's
    // first step already finds them.
    ConstBlock& Make(float templateMaxScale) {
        GameObject& o = engine.CreateObject("fixed");
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, std::make_shared<Material>("template"));
        Light& l = o.AddComponent<Light>();
        ConstBlock& b = o.AddComponent<ConstBlock>();
        b.light = &l;
        GameObject& p = engine.CreateObject("burst", &o);
        b.particles.push_back(&p.AddComponent<ParticleSystem>());
        b.mats.assign(mats.begin(), mats.end());
        b.maxScale = templateMaxScale;
        return b;
    }
    static void ExpectScale(const Block& b, Vector3 expected) {
        const Vector3 s = b.transform().localScale();
        EXPECT_NEAR(s.x, expected.x, kEps);
        EXPECT_NEAR(s.y, expected.y, kEps);
        EXPECT_NEAR(s.z, expected.z, kEps);
    }

    Engine engine;
    std::vector<std::shared_ptr<Material>> mats;
};

// The target's y follows templateMaxScale, while x and z are 0.9 in both rows.
struct AppearCase {
    float templateMaxScale;
    Vector3 target;
};

class ConstBlockAppearTest : public ConstBlockTest, public ::testing::WithParamInterface<AppearCase> {};

TEST_P(ConstBlockAppearTest, GrowsOnANormalFootprintToTheTemplatesHeight) {
    ConstBlock& b = Make(GetParam().templateMaxScale);
    b.OnAppear();  // before the start step, as the spawner does
    StepFrames(engine, 1);
    EXPECT_LT(b.transform().localScale().x, 0.6f);  // from zero
    StepFrames(engine, 7);                           // 0.133 s
    ExpectScale(b, GetParam().target);
    // In the 0.9 row the block grows 0.9 high and still ends with maxScale 0.5, so the template's
    // height has to be read before the field is overwritten.
    EXPECT_FLOAT_EQ(b.maxScale, 0.5f);
    EXPECT_FALSE(b.isDynamic);
}

INSTANTIATE_TEST_SUITE_P(Templates, ConstBlockAppearTest,
                         ::testing::Values(AppearCase{0.5f, {0.9f, 0.5f, 0.9f}}, AppearCase{0.9f, {0.9f, 0.9f, 0.9f}}));

TEST_F(ConstBlockTest, KeepsTheMaterialOfItsStartThroughLevelUps) {
    LevelManager::SetCurrentLevelIndex(engine, 2);
    ConstBlock& b = Make(0.5f);
    StepFrames(engine, 1);
    MeshRenderer& r = *b.gameObject().GetComponent<MeshRenderer>();
    EXPECT_EQ(r.sharedMaterial, mats[2]);
    EXPECT_FALSE(b.IsSubscribedToLevelUps());
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 0u);
    LevelManager::SetCurrentLevelIndex(engine, 3);
    // No handler is registered, so this raise must reach nobody; the 90 frames (1.5 s) would
    // expose a delayed material change.
    LevelManager::onLevelUp(engine).Raise(3);
    StepFrames(engine, 90);
    EXPECT_EQ(r.sharedMaterial, mats[2]);
    engine.Destroy(b.gameObject());
    StepFrames(engine, 1);
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 0u);
}

TEST_F(ConstBlockTest, ExplosionSwellsTowardsSixTenthsInItsLastFifth) {
    ConstBlock& b = Make(0.5f);
    b.OnAppear();
    StepFrames(engine, 2, 0.1);
    ExpectScale(b, {0.9f, 0.5f, 0.9f});
    // b dangles once the block is destroyed, so the end of the explosion is observed through this
    // Ref.
    Ref<Block> ref(b);
    b.Explode();
    StepFrames(engine, 6, 0.1);
    ExpectScale(b, {0.9f, 0.5f, 0.9f});
    StepFrames(engine, 1, 0.1);  // 0.7 s: half-way to (0.6, 0.6, 0.6)
    // The common target of 0.6 pulls the axes in opposite directions: x falls from 0.9 while y
    // rises from 0.5. Checking the direction alone leaves the easing curve free.
    EXPECT_LT(b.transform().localScale().x, 0.9f - kEps);
    EXPECT_GT(b.transform().localScale().y, 0.5f + kEps);
    StepFrames(engine, 1, 0.1);
    EXPECT_FALSE(ref);
}

}  // namespace
