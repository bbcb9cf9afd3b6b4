#include <gtest/gtest.h>

#include "pieces/CameraColor.h"
#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
struct CameraColorFixture : ::testing::Test {
    static Camera& MakeCamera(Engine& e, Color background) {
        GameObject& o = e.CreateObject("camera");
        Camera& cam = o.AddComponent<Camera>();
        cam.backgroundColor = background;
        o.AddComponent<CameraColor>();
        return cam;
    }
};
}  // namespace

TEST_F(CameraColorFixture, StepsAreThreeDrawsPerFrameClampedToTheEnds) {
    Engine engine;
    Camera& cam = MakeCamera(engine, Color{0.0f, 1.0f, 0.5f, 0.8f});
    // Red steps down from 0, green up from 1, blue by the largest step up: ends hold.
    engine.random().Script({Random::RawFor01(0.0f), Random::RawFor01(1.0f), Random::RawFor01(1.0f)});
    StepFrames(engine, 1);
    EXPECT_FLOAT_EQ(cam.backgroundColor.r, 0.0f);
    EXPECT_FLOAT_EQ(cam.backgroundColor.g, 1.0f);
    EXPECT_NEAR(cam.backgroundColor.b, 0.51f, 1e-6f);
    EXPECT_FLOAT_EQ(cam.backgroundColor.a, 0.8f);
    EXPECT_EQ(engine.random().Draws(), 3u);
}

TEST_F(CameraColorFixture, TheSharedColourCarriesIntoTheNextSceneCamera) {
    Engine engine;
    engine.RegisterScene("Scenes/A", [](Engine& e) { MakeCamera(e, Color{0.2f, 0.3f, 0.4f, 1.0f}); });
    engine.RegisterScene("Scenes/B", [](Engine& e) { MakeCamera(e, Color{0.9f, 0.9f, 0.9f, 1.0f}); });
    engine.LoadSceneNow("Scenes/A");
    StepFrames(engine, 30);
    engine.LoadScene("Scenes/B");
    StepFrames(engine, 1);  // the load happens at the end of this frame
    const Color drifted = CameraColor::color(engine);
    StepFrames(engine, 1);  // the new camera starts from the shared colour, one step on
    const Color now = engine.FindObjectOfType<Camera>()->backgroundColor;
    EXPECT_NEAR(now.r, drifted.r, 0.0101f);
    EXPECT_NEAR(now.g, drifted.g, 0.0101f);
    EXPECT_NEAR(now.b, drifted.b, 0.0101f);
    EXPECT_GT(std::abs(now.r - 0.9f), 0.3f);  // its own scene colour was ignored
}

// The colour is shared within one game only: a second engine captures its own camera's.
TEST_F(CameraColorFixture, EachEngineDriftsItsOwnColour) {
    Engine first;
    Camera& dark = MakeCamera(first, Color{0.2f, 0.2f, 0.2f, 1.0f});
    StepFrames(first, 5);
    Engine second;
    Camera& light = MakeCamera(second, Color{0.9f, 0.9f, 0.9f, 1.0f});
    StepFrames(second, 5);
    StepFrames(first, 5);
    EXPECT_NEAR(dark.backgroundColor.r, 0.2f, 0.101f);
    EXPECT_NEAR(light.backgroundColor.r, 0.9f, 0.0501f);
    EXPECT_NEAR(CameraColor::color(second).g, light.backgroundColor.g, 1e-6f);
    EXPECT_NEAR(CameraColor::color(first).g, dark.backgroundColor.g, 1e-6f);
}
