/*
 * Checks when a scene's Tutorial component sets the engine's tutorial flag, and that the flag
 * outlasts the scene. Probe components store the flag they see on starting in the fixture's
 * `seen`, which the test compares after its scene loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "services/Tutorial.h"
#include "support/Recorder.h"

namespace {

// Notes the tutorial flag when it starts.
class FlagProbe : public Component {
public:
    // Must be set before the first frame: Start uses it without a null check.
    std::vector<bool>* seen = nullptr;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<FlagProbe>(*this); }
    void Start() override { seen->push_back(Tutorial::isTuto(engine())); }
};

class TutorialTest : public ::testing::Test {
protected:
    // A scene whose first object starts before the Tutorial object exists in creation order.
    void Register(const char* path, bool demonstration) {
        engine.RegisterScene(path, [this, demonstration](Engine& e) {
            // Created ahead of the Tutorial, so a flag set only in the Tutorial's own start step
            // would reach this probe too late.
            e.CreateObject("probe").AddComponent<FlagProbe>().seen = &seen;
            e.CreateObject("tutorial").AddComponent<Tutorial>().isTutorial = demonstration;
        });
    }

    Engine engine;
    std::vector<bool> seen;
};

TEST_F(TutorialTest, SceneSetsTheFlagBeforeAnyComponentStarts) {
    EXPECT_FALSE(Tutorial::isTuto(engine));
    Register("Menu", true);
    Register("Other", false);
    engine.LoadSceneNow("Menu");
    // Already true after the load, before any frame has run.
    EXPECT_TRUE(Tutorial::isTuto(engine));
    StepFrames(engine, 1);
    engine.LoadSceneNow("Other");
    StepFrames(engine, 1);
    // One entry per scene: true from Menu's probe, then false from Other's.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Tutorial::isTuto(engine));
}

// Bare has no Tutorial to write the flag, so the true left by Menu stays.
TEST_F(TutorialTest, SceneWithoutTutorialLeavesTheFlag) {
    Register("Menu", true);
    engine.RegisterScene("Bare", [](Engine& e) { e.CreateObject("nothing"); });
    engine.LoadSceneNow("Menu");
    engine.LoadSceneNow("Bare");
    StepFrames(engine, 1);
    EXPECT_TRUE(Tutorial::isTuto(engine));
}

}  // namespace
