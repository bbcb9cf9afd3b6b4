#include "screens/CountDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/headless/RecordingAudio.h"
#include "input/SwipeControl.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "screens/ScreenTestKit.h"
#include "services/SFX.h"

namespace {

class CountDownTest : public ::testing::Test {
protected:
    CountDownTest() {
        engine.SetAudioDevice(&audio);
        engine.RegisterScene("Scenes/Count", [this](Engine& e) {
            GameObject& sound = e.CreateObject("SFX");
            SFX& sfx = sound.AddComponent<SFX>();
            sfx.sfxThree = std::make_shared<AudioClip>("three");
            sfx.sfxTwo = std::make_shared<AudioClip>("two");
            sfx.sfxOne = std::make_shared<AudioClip>("one");
            sfx.sfxGo = std::make_shared<AudioClip>("go");
            GameObject& area = e.CreateObject("SwipeArea");
            swipe = &area.AddComponent<SwipeControl>();
            GameObject& label = e.CreateObject("CountDown");
            label.transform().SetLocalScale(Vector3(1.0f));
            text = &label.AddComponent<Text>("", 100.0f);
            countDown = &label.AddComponent<CountDown>();
            countDown->swipeControl = Ref<SwipeControl>(swipe);
        });
        engine.LoadSceneNow("Scenes/Count");
        listenDone = countDown->onDone.Bind([this] { doneAt.push_back(engine.time().timePrecise()); });
        listenSwipe = swipe->onSwipe.Bind([this](SwipeDirection) { swipes.push_back(engine.time().timePrecise()); });
    }
    Subscription listenDone, listenSwipe;

    RecordingAudio audio;
    Engine engine;
    SwipeControl* swipe = nullptr;
    Text* text = nullptr;
    CountDown* countDown = nullptr;
    std::vector<double> doneAt;
    std::vector<double> swipes;
};

TEST_F(CountDownTest, FiguresSoundsAndTheEndFollowTheTimeline) {
    struct Step {
        std::string shown;
        std::string sound;
        double at;
    };
    const std::vector<Step> steps = {{"3", "three", 1.0}, {"2", "two", 2.0}, {"1", "one", 3.0}, {"GO", "go", 4.0}};

    StepFrames(engine, 1);
    EXPECT_EQ(text->text(), "3");  // set at once, but hidden for the first second
    EXPECT_FALSE(text->enabled);

    std::size_t heard = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        const double at = StepUntil(engine, [&] { return text->enabled && text->text() == step.shown; });
        ASSERT_GE(at, 0.0);
        // The count starts in frame 1 and keeps to the clock: every figure comes exactly a
        // whole number of seconds after that, not a frame later per figure.
        EXPECT_NEAR(at, step.at + kFrame, 1e-9);
        // The sound starts with the figure, and the pop-in starts over from nothing.
        ASSERT_EQ(audio.ClipNames().size(), heard + 1);
        EXPECT_EQ(audio.ClipNames().back(), step.sound);
        heard = audio.ClipNames().size();
        EXPECT_EQ(countDown->transform().localScale(), Vector3(0.0f));
        EXPECT_FALSE(swipe->enable);
        EXPECT_TRUE(doneAt.empty());
        // Halfway through its second the figure has grown back to full size.
        StepFrames(engine, 36);
        EXPECT_NEAR(countDown->transform().localScale().x, 1.0f, 1e-3f);
    }

    const double end = StepUntil(engine, [&] { return swipe->enable; });
    EXPECT_NEAR(end, 5.0 + kFrame, 1e-9);
    EXPECT_FALSE(text->enabled);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_DOUBLE_EQ(doneAt[0], end);
    StepFrames(engine, 120);
    EXPECT_EQ(doneAt.size(), 1u);
    EXPECT_EQ(audio.ClipNames().size(), 4u);
}

TEST_F(CountDownTest, KeysBeforeTheEndAreLostAndTheFirstAfterItCounts) {
    // A key at every second of the count, "GO" included: none of them is a swipe.
    for (double t = 0.5; t < 4.95; t += 0.5) {
        StepUntil(engine, [&] { return engine.time().timePrecise() >= t - 1e-9; });
        engine.input().BeginFrame();
        engine.input().PressKey(KeyCode::W);
        engine.Frame(kFrame);
    }
    EXPECT_TRUE(swipes.empty());
    EXPECT_FALSE(swipe->enable);

    StepUntil(engine, [&] { return swipe->enable; });
    engine.input().BeginFrame();
    engine.input().PressKey(KeyCode::D);
    engine.Frame(kFrame);
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_GE(swipes[0], 5.0);
}

}  // namespace
