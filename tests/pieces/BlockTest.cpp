/*
 * Runs Blocks in a real Engine with chosen frame lengths and checks what they show at given times:
 * the pop-in, the explosion, and the blink with a material swap on a level-up. The level index and
 * the level-up event belong to the engine, and each test has its own. A block picks its material,
 * hides its light and particles and subscribes to level-ups in its first frame, so most tests step
 * once before they raise or inspect anything. The rate tests repeat the same timeline at several
 * frame lengths, because an effect can only land on a frame boundary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pieces/Block.h"
#include "pieces/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-4f;

// A block as the scenes make them: a cube with a light and two particle children, three
// per-level materials, standing at its resting size.
class BlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        LevelManager::SetCurrentLevelIndex(engine, 0);
        for (int i = 0; i < 3; ++i) mats.push_back(std::make_shared<Material>("level" + std::to_string(i)));
    }
    void TearDown() override {
    }

    // Wires by hand what a scene would: the light and the particle systems are plain pointers to
    // components that live in engine objects. materialCount may not exceed the three materials
    // SetUp made, as it is used as an offset into mats.
    Block& MakeBlock(std::size_t materialCount = 3, GameObject* parent = nullptr) {
        GameObject& o = engine.CreateObject("block", parent);
        o.SetTag("Block");
        o.transform().SetLocalScale(Vector3(0.9f));
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, templateMaterial);
        Light& l = o.AddComponent<Light>();
        Block& b = o.AddComponent<Block>();
        b.light = &l;
        for (int i = 0; i < 2; ++i) {
            GameObject& p = engine.CreateObject("burst" + std::to_string(i), &o);
            b.particles.push_back(&p.AddComponent<ParticleSystem>());
        }
        // With a count of 0 the list stays empty and the block has no level material to choose.
        b.mats.assign(mats.begin(), mats.begin() + static_cast<std::ptrdiff_t>(materialCount));
        return b;
    }

    static MeshRenderer& Renderer(Block& b) { return *b.gameObject().GetComponent<MeshRenderer>(); }
    // Reads the renderer's own material instance; the shared material never receives the emission
    // colour.
    static Color Emission(Block& b) { return Renderer(b).material().GetColor("_EmissionColor"); }
    // Not the opposite of ParticlesOff: with one system on and one off, both return false, so a
    // half-switched block fails either check.
    static bool ParticlesOn(const Block& b) {
        for (const auto& p : b.particles)
            if (!p->gameObject().activeSelf()) return false;
        return true;
    }
    static bool ParticlesOff(const Block& b) {
        for (const auto& p : b.particles)
            if (p->gameObject().activeSelf()) return false;
        return true;
    }
    // Counts the routines that this block owns, which tells whether a blink is still running.
    std::size_t Routines(Block& b) { return engine.routines().RunningCount(&b); }

    Engine engine;
    std::shared_ptr<Material> templateMaterial = std::make_shared<Material>("template");
    std::vector<std::shared_ptr<Material>> mats;
};

// Alpha is compared exactly, since blinking must leave it at 1.
void ExpectGrey(Color c, float v, const std::string& where) {
    EXPECT_NEAR(c.r, v, kEps) << where;
    EXPECT_NEAR(c.g, v, kEps) << where;
    EXPECT_NEAR(c.b, v, kEps) << where;
    EXPECT_EQ(c.a, 1.0f) << where;
}

TEST_F(BlockTest, StartHidesLightAndParticlesAndAppearGrowsFromNothingWithOvershoot) {
    Block& b = MakeBlock();
    // Switched on beforehand, so that the check below proves the block's start turned it off.
    b.light->enabled = true;
    b.OnAppear();  // the spawner calls it before the block has started
    StepFrames(engine, 1);
    EXPECT_FALSE(b.light->enabled);
    EXPECT_TRUE(ParticlesOff(b));
    // One frame into the 0.125 s pop-in: still small, so it started from zero, not from 0.9.
    EXPECT_LT(b.transform().localScale().x, 0.6f);
    float peak = 0.0f;
    // These are frames 2 to 7, ending at 7/60 = 0.117 s, just inside the pop-in, so the overshoot
    // is still visible. The frame after them passes 0.125 s and must settle at the resting size.
    for (int i = 0; i < 6; ++i) {
        StepFrames(engine, 1);
        peak = std::max(peak, b.transform().localScale().x);
    }
    EXPECT_GT(peak, 0.9f + kEps);  // easeOutBack overshoots
    StepFrames(engine, 1);         // 0.133 s
    for (float s : {b.transform().localScale().x, b.transform().localScale().y, b.transform().localScale().z})
        EXPECT_NEAR(s, 0.9f, kEps);
}

TEST_F(BlockTest, StartWithoutAppearLeavesTheBlockAtZeroScale) {
    Block& b = MakeBlock();
    StepFrames(engine, 10);
    // MakeBlock set the scale to 0.9, so the zero comes from the block's start; only OnAppear
    // makes it grow.
    EXPECT_EQ(b.transform().localScale(), Vector3(0.0f));
}

struct MaterialCase {
    std::size_t count;
    int level;
    int expected;  // index into mats; -1 for the template's material
};

class BlockMaterialTest : public BlockTest, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(BlockMaterialTest, StartWearsTheLevelsMaterialInTurn) {
    // Set before the block's first frame, because that is when it picks its material.
    LevelManager::SetCurrentLevelIndex(engine, GetParam().level);
    Block& b = MakeBlock(GetParam().count);
    StepFrames(engine, 1);
    const auto& expected = GetParam().expected < 0 ? templateMaterial : mats[static_cast<std::size_t>(GetParam().expected)];
    EXPECT_EQ(Renderer(b).sharedMaterial, expected);
}

// The index is the level modulo the number of materials: level 4 of 3 gives 1, level 5 of 2 gives
// 1, level 32 of 1 gives 0. With no materials there is nothing to divide by, and the block keeps
// the one it came with.
INSTANTIATE_TEST_SUITE_P(Levels, BlockMaterialTest,
                         ::testing::Values(MaterialCase{3, 0, 0}, MaterialCase{3, 4, 1}, MaterialCase{3, 2, 2},
                                           MaterialCase{2, 5, 1}, MaterialCase{1, 32, 0}, MaterialCase{0, 4, -1}));

struct ExplosionCase {
    const char* name;
    double step;     // seconds per frame
    int framesToGo;  // frames after the explosion starts until the block is gone
};

class BlockExplosionRateTest : public BlockTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(BlockExplosionRateTest, BlackFirstThenParticlesAfterAFifthAndGoneAtTheFirstFrameFromEightTenths) {
    const double step = GetParam().step;
    Block& b = MakeBlock();
    b.OnAppear();
    StepFrames(engine, 1, step);
    // Turns false once the block is destroyed, which is how the loop below notices the end without
    // touching a dead object.
    Ref<Block> ref(b);

    b.Explode();
    // No frame has run since Explode, so the light and the black first step must be set within the
    // call itself.
    EXPECT_TRUE(b.light->enabled);
    ExpectGrey(Emission(b), 0.0f, "first step");
    ExpectGrey(b.light->color, 0.0f, "first step light");
    EXPECT_TRUE(ParticlesOff(b));
    // Other blocks of the same template keep their look: the block drives its own instance.
    EXPECT_FALSE(templateMaterial->HasColor("_EmissionColor"));
    EXPECT_FALSE(mats[0]->HasColor("_EmissionColor"));

    int frames = 0;
    // The limit of 1000 frames only keeps a block that never goes away from hanging the test.
    while (ref && frames < 1000) {
        StepFrames(engine, 1, step);
        ++frames;
        // The block may have gone in the frame just run, so this has to come before ref is used
        // again.
        if (!ref) break;
        const double elapsed = frames * step;
        // The particles start strictly after 0.2 s: at 60 frames a second frame 12 is still dark
        // and frame 13 shows them. The small margin keeps rounding in frames * step from counting
        // as later.
        if (elapsed > 0.2 + 1e-6) {
            EXPECT_TRUE(ParticlesOn(*ref)) << "at " << elapsed;
        } else {
            EXPECT_TRUE(ParticlesOff(*ref)) << "at " << elapsed;
        }
    }
    EXPECT_EQ(frames, GetParam().framesToGo);
    EXPECT_EQ(engine.Find("block"), nullptr);
}

// framesToGo is the smallest number of frames whose total reaches 0.8 s. At 144 frames a second,
// 115 give 0.799 s and 116 give 0.806 s; steps of 0.3 s go 0.6, 0.9, so 3. A step of 0.8 s ends it
// in one frame.
INSTANTIATE_TEST_SUITE_P(FrameRates, BlockExplosionRateTest,
                         ::testing::Values(ExplosionCase{"Fps60", 1.0 / 60.0, 48}, ExplosionCase{"Fps30", 1.0 / 30.0, 24},
                                           ExplosionCase{"Fps144", 1.0 / 144.0, 116}, ExplosionCase{"Step100ms", 0.1, 8},
                                           ExplosionCase{"Step250ms", 0.25, 4}, ExplosionCase{"Step300ms", 0.3, 3},
                                           ExplosionCase{"Step700ms", 0.7, 2}, ExplosionCase{"Step800ms", 0.8, 1}),
                         [](const ::testing::TestParamInfo<ExplosionCase>& info) { return std::string(info.param.name); });

TEST_F(BlockExplosionRateTest, BlinksTwiceAndSwellsOnlyInItsLastFifth) {
    Block& b = MakeBlock();
    b.OnAppear();
    StepFrames(engine, 2, 0.1);  // at rest size
    b.Explode();
    // Emission and light rise to white by 0.2 s, fall to black by 0.4, white at 0.6.
    const float expected[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f};
    // Stops at 0.7 s: one more step would reach 0.8 s, where the block is destroyed and b would
    // refer to nothing.
    for (int i = 0; i < 7; ++i) {
        StepFrames(engine, 1, 0.1);
        const std::string at = "at " + std::to_string((i + 1) * 0.1);
        ExpectGrey(Emission(b), expected[i], at);
        ExpectGrey(b.light->color, expected[i], at + " light");
        // At 0.6 s the scale is still at rest; only the sample at 0.7 s lies inside the swelling.
        if (i < 6) {
            EXPECT_NEAR(b.transform().localScale().x, 0.9f, kEps) << at;
        } else {
            EXPECT_GT(b.transform().localScale().x, 0.9f + kEps) << at;
        }
    }
}

TEST_F(BlockTest, LevelUpBlinksSwapsMaterialAtSixTenthsAndBlinksBack) {
    Block& b = MakeBlock();
    // The block subscribes in this frame; a level-up raised earlier would not reach it.
    StepFrames(engine, 1, 0.1);
    ASSERT_EQ(LevelManager::onLevelUp(engine).Count(), 1u);
    LevelManager::SetCurrentLevelIndex(engine, 1);
    LevelManager::onLevelUp(engine).Raise(1);
    // Checked without stepping: the blink begins inside Raise.
    ExpectGrey(Emission(b), 0.0f, "start");
    // First phase on the old material: black, white, black, white...
    const float first[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.5f};
    for (float v : first) {
        StepFrames(engine, 1, 0.1);
        EXPECT_EQ(Renderer(b).sharedMaterial, mats[0]);
        ExpectGrey(Emission(b), v, "first phase");
    }
    // ...then the new material, whose emission goes white, black, white, black.
    const float second[] = {1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f};
    for (float v : second) {
        StepFrames(engine, 1, 0.1);
        EXPECT_EQ(Renderer(b).sharedMaterial, mats[1]);
        ExpectGrey(Emission(b), v, "second phase");
        // Still the same single routine: both phases run in one, and it has not ended at 1.1 s.
        EXPECT_EQ(Routines(b), 1u);
    }
    StepFrames(engine, 1, 0.1);  // 1.2 s: done
    EXPECT_EQ(Routines(b), 0u);
    EXPECT_EQ(Renderer(b).sharedMaterial, mats[1]);
    EXPECT_FALSE(b.light->enabled);  // only an explosion lights a block
}

// A frame length and the first frame that ends at or after 0.6 s.
struct SwapCase {
    const char* name;
    double step;
    int swapFrame;  // first frame that shows the new material
};

class BlockLevelUpRateTest : public BlockTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(BlockLevelUpRateTest, SwapReadsTheLevelCurrentAtSixTenths) {
    const double step = GetParam().step;
    Block& b = MakeBlock();
    StepFrames(engine, 1, step);
    LevelManager::SetCurrentLevelIndex(engine, 1);
    LevelManager::onLevelUp(engine).Raise(1);
    // Another level-up's index change lands before the swap: the swap shows it (4 mod 3).
    LevelManager::SetCurrentLevelIndex(engine, 4);
    for (int frame = 1; frame <= GetParam().swapFrame; ++frame) {
        StepFrames(engine, 1, step);
        // The old material has to stay through each frame before the swap, so a swap that comes
        // early fails as well as a late one.
        EXPECT_EQ(Renderer(b).sharedMaterial, frame < GetParam().swapFrame ? mats[0] : mats[1]) << "frame " << frame;
    }
}

// 36 frames of 1/60 s make 0.6 s exactly. Steps of 0.25 s go 0.5, 0.75, so the swap shows in frame
// 3; eight steps of 0.07 s give 0.56 s and the ninth 0.63 s.
INSTANTIATE_TEST_SUITE_P(FrameRates, BlockLevelUpRateTest,
                         ::testing::Values(SwapCase{"Fps60", 1.0 / 60.0, 36}, SwapCase{"Step100ms", 0.1, 6},
                                           SwapCase{"Step250ms", 0.25, 3}, SwapCase{"Step70ms", 0.07, 9}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

TEST_F(BlockTest, InactiveBlocksIgnoreLevelUps) {
    GameObject& parent = engine.CreateObject("row");
    Block& own = MakeBlock(3);
    Block& child = MakeBlock(3, &parent);
    StepFrames(engine, 1);
    ASSERT_EQ(LevelManager::onLevelUp(engine).Count(), 2u);
    // Two ways of being inactive: one block is switched off itself, the other only through its
    // parent. Both must ignore the event.
    own.gameObject().SetActive(false);
    parent.SetActive(false);
    LevelManager::SetCurrentLevelIndex(engine, 1);
    LevelManager::onLevelUp(engine).Raise(1);
    EXPECT_EQ(Routines(own), 0u);
    EXPECT_EQ(Routines(child), 0u);
    own.gameObject().SetActive(true);
    parent.SetActive(true);
    // 90 frames are 1.5 s, longer than the 1.2 s blink, so a level-up that was merely postponed
    // would have changed the material by now.
    StepFrames(engine, 90);
    EXPECT_EQ(Renderer(own).sharedMaterial, mats[0]);
    EXPECT_EQ(Renderer(child).sharedMaterial, mats[0]);
}

TEST_F(BlockTest, DynamicBlocksSubscribeOnStartAndUnsubscribeOnDestroyCopiesOnTheirOwn) {
    Block& original = MakeBlock();
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 0u);  // not before the start step
    StepFrames(engine, 1);
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 1u);
    // The quaternion takes w first, so this is no rotation.
    Block& copy = engine.Instantiate(original, Vector3(2, 0, 0), glm::quat(1, 0, 0, 0));
    // The copy does not inherit a subscription; it makes its own in its first frame.
    StepFrames(engine, 1);
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 2u);
    // Destroying the copy drops its own subscription, not the original's.
    engine.Destroy(copy.gameObject());
    StepFrames(engine, 1);
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 1u);
    // Nor does a copy that is gone before it ever started.
    Block& unstarted = engine.Instantiate(original, Vector3(3, 0, 0), glm::quat(1, 0, 0, 0));
    // Inactive before its first frame, so it is destroyed without having started or subscribed.
    unstarted.gameObject().SetActive(false);
    engine.Destroy(unstarted.gameObject());
    StepFrames(engine, 1);
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 1u);
    LevelManager::onLevelUp(engine).Raise(1);
    // The count alone would not tell whose subscription is left; the running routine shows it is
    // the original's.
    EXPECT_EQ(Routines(original), 1u);
}

TEST_F(BlockTest, StaticBlocksNeverSubscribe) {
    Block& b = MakeBlock();
    // Has to be cleared before the first frame, since that is when a dynamic block subscribes.
    b.isDynamic = false;
    StepFrames(engine, 1);
    EXPECT_FALSE(b.IsSubscribedToLevelUps());
    EXPECT_EQ(LevelManager::onLevelUp(engine).Count(), 0u);
    // Someone else's binding survives the block's destruction.
    int heard = 0;
    // Bound from outside, so an unsubscribe by the block that removed a binding not its own would
    // leave heard at 0.
    const Subscription listening = LevelManager::onLevelUp(engine).Bind([&heard](int) { ++heard; });
    engine.Destroy(b.gameObject());
    StepFrames(engine, 1);
    LevelManager::onLevelUp(engine).Raise(1);
    EXPECT_EQ(heard, 1);
}

TEST_F(BlockTest, LevelUpDuringExplosionStillEndsAtEightTenths) {
    Block& b = MakeBlock();
    StepFrames(engine, 1, 0.1);
    Ref<Block> ref(b);
    b.Explode();
    // The level-up starts 0.2 s into the explosion, so its swap at 0.6 s falls on the explosion's
    // end at 0.8 s.
    StepFrames(engine, 2, 0.1);
    LevelManager::SetCurrentLevelIndex(engine, 1);
    LevelManager::onLevelUp(engine).Raise(1);  // swaps the material at 0.8 s, as the explosion ends
    // 0.7 s after Explode: the block must still be there, and gone one step later.
    StepFrames(engine, 5, 0.1);
    ASSERT_TRUE(ref);
    StepFrames(engine, 1, 0.1);
    EXPECT_FALSE(ref);
}

TEST_F(BlockTest, ValidateShowsATemplateAtRestSize) {
    Block& b = MakeBlock();
    // Differs from the 0.9 that MakeBlock sets, so the result can only come from maxScale. No
    // frame runs: OnValidate has to act at once.
    b.maxScale = 0.7f;
    b.OnValidate();
    EXPECT_EQ(b.transform().localScale(), Vector3(0.7f));
}

}  // namespace
