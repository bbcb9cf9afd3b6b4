/*
 * Drives the continue offer in a small scene of its own, with a recording audio device and a fake
 * ad client in place of real ones. Show() starts a count that runs on the game's scaled time; it
 * ends by reporting false, or is cut short by Resume(), NoThanks() or a watched video. Continue()
 * shows a video and stops the time scale until the video closes or times out. The tests read the
 * result from three places: the answers sent through oncomplete, the "alert" clips played, and the
 * state of the label and buttons.
 */
#include "screens/ContinueMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/headless/RecordingAudio.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "screens/ScreenTestKit.h"
#include "services/Admob.h"
#include "services/SFX.h"
#include "support/FakeAdClient.h"

namespace {

// Each test starts with the menu hidden, no answers recorded and the tick count at zero, and calls
// Show() itself.
class ContinueMenuTest : public ::testing::Test {
protected:
    ContinueMenuTest() {
        engine.SetAudioDevice(&audio);
        engine.SetAdClient(&ads);
        // This builder runs inside LoadSceneNow() and fills in `menu` and `text`, so neither
        // pointer may be used before the load. The "no thanks" button, title and hint stay unset
        // here; the tests that need them add their own.
        engine.RegisterScene("Scenes/Offer", [this](Engine& e) {
            e.CreateObject("SFX").AddComponent<SFX>().sfxAlert = std::make_shared<AudioClip>("alert", 0.2f);
            e.CreateObject("Admob").AddComponent<Admob>();
            GameObject& panel = e.CreateObject("Panel");
            // Something other than 1, so that a pop-in ending at full size instead of the scene's
            // own scale is caught.
            panel.transform().SetLocalScale(Vector3(0.5f));
            menu = &panel.AddComponent<ContinueMenu>();
            GameObject& label = e.CreateObject("Seconds", &panel);
            text = &label.AddComponent<Text>("10");
            GameObject& cont = e.CreateObject("continue", &panel);
            GameObject& resume = e.CreateObject("resume", &panel);
            menu->text = Ref<Text>(text);
            menu->continueButton = Ref<GameObject>(&cont);
            menu->resumeButton = Ref<GameObject>(&resume);
        });
        engine.LoadSceneNow("Scenes/Offer");
        StepFrames(engine, 1);
        menu->Hide();
        // The panel counted during that first frame, before the hide; ticks count from here.
        ticksBefore = Ticks();
        // Bound after the first frame and the hide, so nothing from the setup gets into
        // `outcomes`.
        listening = menu->oncomplete.Bind([this](bool complete) { outcomes.push_back(complete); });
    }
    Subscription listening;

    // Counts the "alert" clips played since the setup. The constructor calls it while ticksBefore
    // is still 0 and so gets the raw number.
    int Ticks() const {
        int n = 0;
        for (const std::string& clip : audio.ClipNames()) n += clip == "alert";
        return n - ticksBefore;
    }

    // The audio device and the ad client are declared before the engine, which holds pointers to
    // both, and are therefore destroyed after it.
    RecordingAudio audio;
    FakeAdClient ads;
    Engine engine;
    ContinueMenu* menu = nullptr;
    Text* text = nullptr;
    // One entry per answer: true to go on with the game, false to give up. Its size shows whether
    // an answer came twice.
    std::vector<bool> outcomes;
    int ticksBefore = 0;
};

TEST_F(ContinueMenuTest, ACountLeftAloneTicksElevenTimesAndReportsFalseOnce) {
    const double shownAt = engine.time().timePrecise();
    menu->Show();
    EXPECT_TRUE(menu->gameObject().activeSelf());
    EXPECT_TRUE(menu->continueButton->activeSelf());
    EXPECT_FALSE(menu->resumeButton->activeSelf());
    StepFrames(engine, 1);
    EXPECT_EQ(Ticks(), 1);  // the first frame already takes t below 10
    EXPECT_EQ(text->text(), "10");

    // The time at which the answer arrived. The lower bound leaves room for rounding in the summed
    // frame times, the upper one for two frames of delay.
    const double end = StepUntil(engine, [&] { return !outcomes.empty(); });
    EXPECT_GE(end - shownAt, 10.0 - 1e-4);
    EXPECT_LE(end - shownAt, 10.0 + 2 * kFrame);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // Eleven ticks for ten seconds, because both ends count: 10 down to 0 is 10 - 0 + 1.
    EXPECT_EQ(Ticks(), 11);
    EXPECT_EQ(text->text(), "0");
    // Two more seconds, in which a count that had not stopped would tick or answer again.
    StepFrames(engine, 120);
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Ticks(), 11);
    // The pop-in ends at the panel's scale as the scene laid it out.
    EXPECT_EQ(menu->transform().localScale(), Vector3(0.5f));
}

TEST_F(ContinueMenuTest, TheLabelShowsRoundedWholeSeconds) {
    menu->Show();
    // Just below 9.5 the nearest whole number is 9, where rounding up would show 10. Rounding down
    // would pass here too, but the test above rules it out: there the label still reads "10" just
    // after the count has dropped below 10.
    StepUntil(engine, [&] { return menu->t < 9.5f; });
    EXPECT_EQ(text->text(), "9");
    StepUntil(engine, [&] { return menu->t < 2.5f; });
    EXPECT_EQ(text->text(), "2");
}

TEST_F(ContinueMenuTest, AtTimeScaleZeroTheCountHolds) {
    menu->Show();
    StepFrames(engine, 30);
    engine.time().SetTimeScale(0.0f);
    const float t = menu->t;
    const std::string shown = text->text();
    // Frames still run at scale zero, they just carry no game time, so the values must match
    // exactly.
    StepFrames(engine, 120);
    EXPECT_EQ(menu->t, t);
    EXPECT_EQ(text->text(), shown);
    EXPECT_TRUE(outcomes.empty());
    engine.time().SetTimeScale(1.0f);
}

TEST_F(ContinueMenuTest, ResumeReportsTrueAndRestoresTheTimeScale) {
    menu->Show();
    StepFrames(engine, 10);
    engine.time().SetTimeScale(0.0f);
    // Called with the scale at zero, as it could be after a pause. The scale and the answer are
    // checked with no frame between, so both must happen within the call.
    menu->Resume();
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(ContinueMenuTest, ARewardStopsTheCountAndSwapsTheButtons) {
    menu->Show();
    StepFrames(engine, 10);
    RewardEvent notRewarded;
    // Calls the handler directly, without an ad. An event left at its defaults carries no reward
    // and must leave the offer as it was.
    menu->OnVideoCompleted(*Admob::Instance(engine), notRewarded);
    EXPECT_FALSE(menu->viewed);
    RewardEvent rewarded;
    rewarded.IsRewarded = true;
    menu->OnVideoCompleted(*Admob::Instance(engine), rewarded);
    EXPECT_TRUE(menu->viewed);
    EXPECT_FALSE(text->enabled);
    EXPECT_FALSE(menu->continueButton->activeSelf());
    EXPECT_TRUE(menu->resumeButton->activeSelf());
    const float t = menu->t;
    // Longer than the whole count, so one that was still running would have answered false by now.
    StepFrames(engine, 900);  // waits without a limit
    EXPECT_EQ(menu->t, t);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(ContinueMenuTest, ContinueWithoutAVideoChangesNothing) {
    menu->Show();
    StepFrames(engine, 10);
    // No video is loaded in this test. Stopping the time here would freeze the count with no video
    // whose closing could start it again.
    menu->Continue();
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    const float t = menu->t;
    StepFrames(engine, 1);
    EXPECT_LT(menu->t, t);  // the count goes on
}

TEST_F(ContinueMenuTest, AWatchedVideoPausesTheCountAndLeadsToResume) {
    menu->Show();
    StepFrames(engine, 30);
    // The fake client has to have a video loaded, or Continue() would do nothing.
    ads.video.loaded = true;
    menu->Continue();
    EXPECT_EQ(ads.video.shows, 1);
    EXPECT_EQ(engine.time().timeScale(), 0.0f);
    const float t = menu->t;
    const std::string shown = text->text();
    StepFrames(engine, 300);  // the video plays
    EXPECT_EQ(menu->t, t);
    EXPECT_EQ(text->text(), shown);

    // The client reports the reward before the close, yet the menu learns of them the other way
    // round: the time scale returns within CloseVideo(), while `viewed` changes on the next frame.
    ads.RewardVideo("continue", 1.0);
    ads.CloseVideo();
    EXPECT_EQ(engine.time().timeScale(), 1.0f);  // the close comes through at once
    EXPECT_FALSE(menu->viewed);                  // the reward a frame later
    StepFrames(engine, 1);
    EXPECT_TRUE(menu->viewed);
    EXPECT_FALSE(text->enabled);
    EXPECT_FALSE(menu->continueButton->activeSelf());
    EXPECT_TRUE(menu->resumeButton->activeSelf());
    // Once the reward is in, the offer waits for the player; the answer has to come from Resume().
    StepFrames(engine, 900);
    EXPECT_TRUE(outcomes.empty());
    menu->Resume();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(ContinueMenuTest, AVideoClosedWithoutItsRewardLetsTheCountGoOn) {
    menu->Show();
    StepFrames(engine, 30);
    ads.video.loaded = true;
    menu->Continue();
    StepFrames(engine, 60);
    const float t = menu->t;
    ads.CloseVideo();
    // Two frames, since a reward would show up one frame after the close; `viewed` still being
    // false then means that none came.
    StepFrames(engine, 2);
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_FALSE(menu->viewed);
    EXPECT_LT(menu->t, t);
    EXPECT_TRUE(menu->continueButton->activeSelf());
    StepUntil(engine, [&] { return !outcomes.empty(); });
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}

// An ad client that never answers must not leave the game frozen at time scale 0.
TEST_F(ContinueMenuTest, AVideoThatNeverAnswersCountsAsClosedAfterTheTimeOut) {
    menu->Show();
    StepFrames(engine, 30);
    ads.video.loaded = true;
    menu->Continue();
    // An ASSERT, because everything after it depends on the game really being stopped.
    ASSERT_EQ(engine.time().timeScale(), 0.0f);
    const float t = menu->t;
    // Stops five frames short of the limit, and the ten frames below end five past it. The limit
    // has to run although the time scale is zero, or it would never be reached.
    StepFrames(engine, static_cast<int>(Admob::kVideoTimeout * 60.0f) - 5);
    EXPECT_EQ(engine.time().timeScale(), 0.0f) << "a slow video is not cut short";
    EXPECT_EQ(menu->t, t);
    StepFrames(engine, 10);
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_FALSE(menu->viewed);
    StepFrames(engine, 2);
    EXPECT_LT(menu->t, t) << "the count goes on, as after a closed video";
    // What the client says late about that show is ignored: it was dealt with.
    ads.RewardVideo("continue", 1.0);
    ads.CloseVideo();
    // Gives the late reward the frame it would need to get through, so that the check on `viewed`
    // means something.
    StepFrames(engine, 2);
    EXPECT_FALSE(menu->viewed);
    StepUntil(engine, [&] { return !outcomes.empty(); });
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}

}  // namespace

namespace {
// "No thanks" answers false at once, as a count that ran out would, and only once; after a
// watched video it is gone and the offer's caption says what RESUME does.
class ContinueMenuNoThanksTest : public ContinueMenuTest {};

TEST_F(ContinueMenuNoThanksTest, NoThanksAnswersFalseAtOnceAndOnlyOnce) {
    GameObject& decline = engine.CreateObject("nothanks", &menu->gameObject());
    // Handed over before Show(), which is the call that sets up the offer's buttons.
    menu->noThanksButton = Ref<GameObject>(&decline);
    menu->Show();
    EXPECT_TRUE(decline.activeSelf());
    StepFrames(engine, 30);
    ASSERT_TRUE(outcomes.empty());
    // Taken just before the refusal, as the count has already ticked during the 30 frames above.
    const int ticks = Ticks();
    menu->NoThanks();
    EXPECT_EQ(outcomes, std::vector<bool>{false}) << "answered in the same call, not when the count ends";
    menu->NoThanks();
    // Eleven seconds of frames, past the point where the ten-second count would have ended by
    // itself.
    StepFrames(engine, 60 * 11);
    EXPECT_EQ(outcomes, std::vector<bool>{false}) << "the count does not answer again";
    EXPECT_EQ(Ticks(), ticks) << "the count stopped ticking";
}

TEST_F(ContinueMenuNoThanksTest, TheRewardHidesNoThanksAndRecaptionsTheOffer) {
    GameObject& decline = engine.CreateObject("nothanks", &menu->gameObject());
    // Both texts start empty, so the captions found after Show() must have been written by it.
    Text& title = engine.CreateObject("OfferTitle", &menu->gameObject()).AddComponent<Text>("");
    Text& hint = engine.CreateObject("OfferHint", &menu->gameObject()).AddComponent<Text>("");
    menu->noThanksButton = Ref<GameObject>(&decline);
    menu->title = Ref<Text>(&title);
    menu->hint = Ref<Text>(&hint);
    menu->Show();
    EXPECT_EQ(title.text(), ContinueMenu::kTitle);
    EXPECT_EQ(hint.text(), ContinueMenu::kHint);
    StepFrames(engine, 1);
    RewardEvent reward;
    reward.IsRewarded = true;
    // The reward has to change buttons and captions within this call; no frame runs before the
    // checks.
    menu->OnVideoCompleted(*Admob::Instance(engine), reward);
    EXPECT_FALSE(decline.activeSelf());
    EXPECT_TRUE(menu->resumeButton->activeSelf());
    EXPECT_EQ(title.text(), ContinueMenu::kRewardTitle);
    EXPECT_EQ(hint.text(), ContinueMenu::kRewardHint);
    menu->NoThanks();  // too late: the video was watched
    EXPECT_TRUE(outcomes.empty());
}
}  // namespace
