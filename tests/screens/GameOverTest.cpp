/*
 * Runs the game-over caption through its whole routine, frame by frame: hidden, shown oversized
 * with its sound, shrunk to rest, hidden again, then the change to the menu scene. The fixture
 * builds a small end scene in which the caption refers to the play scene component on the camera.
 * The test starts the routine once and then steps until each visible change, comparing the game
 * times at which they came.
 */
#include "screens/GameOver.h"

#include <gtest/gtest.h>

#include "devices/headless/RecordingAudio.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "screens/PlayScene.h"
#include "screens/ScreenTestKit.h"

namespace {

// A camera resting at height 10 with the play scene's flow, and the caption.
class GameOverTest : public ::testing::Test {
protected:
    GameOverTest() {
        engine.SetAudioDevice(&audio);
        engine.RegisterScene("Scenes/MainMenu", [](Engine& e) { e.CreateObject("Menu"); });
        // LoadSceneNow runs this builder, which fills the three pointers the test watches, so they
        // are null until the scene has been loaded.
        engine.RegisterScene("Scenes/End", [this](Engine& e) {
            GameObject& cam = e.CreateObject("Main Camera");
            cam.SetTag("MainCamera");
            cam.AddComponent<Camera>();
            cam.transform().SetPosition(Vector3(-3.0f, 10.0f, -3.0f));
            camera = &cam;
            PlayScene& flow = cam.AddComponent<PlayScene>();
            GameObject& o = e.CreateObject("GameOver");
            o.transform().SetLocalScale(Vector3(2.0f));
            text = &o.AddComponent<Text>("GAME OVER");
            o.AddComponent<AudioSource>().clip = std::make_shared<AudioClip>("gameover", 1.0f);
            caption = &o.AddComponent<GameOver>();
            caption->playScene = Ref<PlayScene>(&flow);
        });
        engine.LoadSceneNow("Scenes/End");
        // Let the camera come down (1.28 s) before the game ends.
        StepUntil(engine, [&] { return engine.time().timePrecise() >= 2.0; });
    }

    // Declared before the engine and so destroyed after it, which keeps the pointer given to
    // SetAudioDevice valid for as long as the engine lives.
    RecordingAudio audio;
    Engine engine;
    GameObject* camera = nullptr;
    Text* text = nullptr;
    GameOver* caption = nullptr;
};

TEST_F(GameOverTest, HiddenUntilShownThenSlamsInRestsAndLeavesForTheMenu) {
    EXPECT_FALSE(text->enabled);
    EXPECT_FLOAT_EQ(camera->transform().position().y, 10.0f);
    const double t0 = engine.time().timePrecise();
    caption->StartRoutine(caption->CrtShow());

    const double shown = StepUntil(engine, [&] { return text->enabled; });
    EXPECT_GE(shown - t0, 0.25 - 1e-9);
    EXPECT_LE(shown - t0, 0.25 + 2 * kFrame);
    EXPECT_EQ(caption->transform().localScale(), Vector3(20.0f));  // ten times its resting size
    ASSERT_EQ(audio.ClipNames().size(), 1u);
    EXPECT_EQ(audio.ClipNames()[0], "gameover");

    const double resting = StepUntil(engine, [&] { return caption->transform().localScale() == Vector3(2.0f); });
    EXPECT_NEAR(resting - shown, 0.5, 2 * kFrame);
    EXPECT_TRUE(text->enabled);
    EXPECT_FLOAT_EQ(camera->transform().position().y, 10.0f);

    // Two seconds after the slam has settled, not after the show began.
    const double hidden = StepUntil(engine, [&] { return !text->enabled; });
    EXPECT_NEAR(hidden - resting, 2.0, 2 * kFrame);
    // 0.25 s of waiting, 0.5 s of shrinking and 2 s of rest make 2.75 s; each stage can end a
    // little late on a whole frame, hence three frames of slack.
    EXPECT_NEAR(hidden - t0, 2.75, 3 * kFrame);
    EXPECT_EQ(engine.ActiveScene(), "Scenes/End");
    StepFrames(engine, 1);
    EXPECT_GT(camera->transform().position().y, 10.0f);  // the rise to the menu has begun

    // The limit of 200 frames makes a change that never comes end the loop, and the check below
    // then reports it.
    StepUntil(engine, [&] { return engine.ActiveScene() == "Scenes/MainMenu"; }, 200);
    EXPECT_EQ(engine.ActiveScene(), "Scenes/MainMenu");
}

}  // namespace
