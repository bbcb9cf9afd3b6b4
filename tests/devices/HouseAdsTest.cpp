/*
 * Steps an engine frame by frame to check the locally drawn ads: a rewarded video, interstitials
 * and a banner. The fixture plugs the ad client into the engine, so loading delays, card timers
 * and key presses advance with the stepped frames. An ad is requested, given time to load and
 * shown; closing a full-screen ad is then reported to subscribers in a later frame. The video's
 * notifications are collected as text in one list, so a test can check their order as well as
 * their number.
 */
#include "devices/local/HouseAds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/local/HouseAdsCard.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/UIRect.h"
#include "support/Recorder.h"

namespace {

// The video test looks at 28 frames, still loading, and at 31, loaded, which leaves room for
// rounding in the summed frame times.
constexpr int kLoadFrames = 30;  // HouseAds::kLoadSeconds at 60 Hz

class HouseAdsTest : public ::testing::Test {
protected:
    // Turns each video notification into a string: type "continue" with amount 1 becomes "rewarded
    // continue 1". The cast drops any fraction of the amount.
    HouseAdsTest() {
        engine.SetAdClient(&ads);
        listenRewarded = video.OnAdRewarded.Bind([this](RewardBasedVideoAd& sender, const AdReward& r) {
            EXPECT_EQ(&sender, &video);
            heard.push_back("rewarded " + r.Type + " " + std::to_string(static_cast<int>(r.Amount)));
        });
        listenClosed = video.OnAdClosed.Bind([this](RewardBasedVideoAd&) { heard.emplace_back("closed"); });
        engine.RegisterScene("Scenes/Other", [](Engine&) {});
    }

    AdRequest Request() const { return AdRequest::Builder().AddTestDevice("test-device").Build(); }

    void LoadVideo() {
        video.LoadAd(Request(), "unit");
        StepFrames(engine, kLoadFrames + 1);
        ASSERT_TRUE(video.IsLoaded());
    }

    // Returns null when no such button exists, which the interstitial test uses to tell that the
    // close button is not up yet.
    Button* ButtonNamed(const char* name) {
        for (Button* b : engine.FindObjectsOfType<Button>())
            if (b->gameObject().name() == name) return b;
        return nullptr;
    }

    // The order matters: video refers into ads, so ads is built first. Destruction runs backwards,
    // so the subscriptions go before the list they write to, and the engine before the ad client
    // it was given.
    HouseAds ads;
    Engine engine;
    RewardBasedVideoAd& video = ads.RewardBasedVideo();
    std::vector<std::string> heard;
    Subscription listenRewarded, listenClosed;
};

TEST_F(HouseAdsTest, AVideoLoadsAfterAMomentAndWatchedToItsEndIsRewardedThenClosed) {
    video.LoadAd(Request(), "unit");
    StepFrames(engine, kLoadFrames - 2);
    EXPECT_FALSE(video.IsLoaded());
    StepFrames(engine, 3);
    ASSERT_TRUE(video.IsLoaded());

    // With the time scale at zero, the card's five seconds can pass only if it counts unscaled
    // time.
    engine.time().SetTimeScale(0.0f);  // the continue offer pauses the game meanwhile
    video.Show();
    EXPECT_FALSE(video.IsLoaded());
    ASSERT_TRUE(ads.IsShowingFullScreenAd());
    HouseAdsCard* card = ads.Card();
    EXPECT_EQ(card->gameObject().GetComponent<UIRect>()->order, HouseAdsCard::kOrder);
    engine.LoadSceneNow("Scenes/Other");  // the card stays over whatever scene comes
    // The card lasts 300 frames: after 299 it is still up, the 300th ends it, and the 301st
    // delivers the reward and then the closing.
    StepFrames(engine, 5 * 60 - 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(ads.IsShowingFullScreenAd());
    StepFrames(engine, 1);  // the fifth second: the card ends
    EXPECT_TRUE(heard.empty()) << "notifications come after the frame, never inside it";
    StepFrames(engine, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"rewarded continue 1", "closed"}));
    EXPECT_FALSE(ads.IsShowingFullScreenAd());
    EXPECT_EQ(engine.Find("HouseAds Video"), nullptr);
    StepFrames(engine, 120);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FALSE(video.IsLoaded());  // a watched video is used up
}

TEST_F(HouseAdsTest, AVideoClosedEarlyIsOnlyClosed) {
    LoadVideo();
    video.Show();
    StepFrames(engine, 60);
    Button* close = ButtonNamed("video_close");
    ASSERT_NE(close, nullptr);
    close->Click();
    StepFrames(engine, 2);
    EXPECT_EQ(heard, std::vector<std::string>{"closed"});
    EXPECT_FALSE(ads.IsShowingFullScreenAd());
    // Together with the first 60 frames this runs well past the five-second mark, so a timer that
    // outlived the closed card would show up as a late reward.
    StepFrames(engine, 400);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(HouseAdsTest, ShowingWithoutALoadedVideoDoesNothing) {
    video.Show();
    StepFrames(engine, 2);
    EXPECT_FALSE(ads.IsShowingFullScreenAd());
    EXPECT_TRUE(heard.empty());
}

TEST_F(HouseAdsTest, TheInterstitialsCloseComesUpAfterTwoSecondsAndAnswersEnterOrEscape) {
    for (int key : {KeyCode::Enter, KeyCode::Escape}) {
        SCOPED_TRACE(key);
        std::shared_ptr<InterstitialAd> ad = ads.CreateInterstitial("unit");
        int closed = 0;
        const Subscription listening = ad->OnAdClosed.Bind([&](InterstitialAd& sender) {
            EXPECT_EQ(&sender, ad.get());
            ++closed;
        });
        ad->Show();
        EXPECT_FALSE(ads.IsShowingFullScreenAd()) << "shown before it loaded";
        ad->LoadAd(Request());
        StepFrames(engine, kLoadFrames + 1);
        ASSERT_TRUE(ad->IsLoaded());
        ad->Show();
        ASSERT_TRUE(ads.IsShowingFullScreenAd());
        // BeginFrame comes before the press so that the key belongs to the frame run next. Each
        // call also advances time by one frame.
        const auto press = [&] {
            engine.input().BeginFrame();
            engine.input().PressKey(key);
            engine.Frame(1.0 / 60.0);
        };
        // These 119 presses take 119 frames, one short of two seconds. The next frame brings up
        // the button, the press after it closes the ad, and one more frame delivers the
        // notification.
        for (int i = 0; i < 119; ++i) press();  // too early: ignored
        EXPECT_EQ(ButtonNamed("interstitial_close"), nullptr);
        EXPECT_TRUE(ads.IsShowingFullScreenAd());
        StepFrames(engine, 1);
        EXPECT_NE(ButtonNamed("interstitial_close"), nullptr);
        press();
        StepFrames(engine, 1);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(ads.IsShowingFullScreenAd());
        EXPECT_FALSE(ad->IsLoaded());
        ad->Destroy();
    }
}

TEST_F(HouseAdsTest, ADestroyedInterstitialLeavesTheScreenWithoutNotifying) {
    std::shared_ptr<InterstitialAd> ad = ads.CreateInterstitial("unit");
    int closed = 0;
    const Subscription listening = ad->OnAdClosed.Bind([&](InterstitialAd&) { ++closed; });
    ad->LoadAd(Request());
    StepFrames(engine, kLoadFrames + 1);
    ad->Show();
    // At 150 frames, two and a half seconds, the ad could already be closed by the player, yet
    // destroying it does not count as a close.
    StepFrames(engine, 150);
    ad->Destroy();
    StepFrames(engine, 2);
    EXPECT_FALSE(ads.IsShowingFullScreenAd());
    EXPECT_EQ(engine.Find("HouseAds Interstitial"), nullptr);
    EXPECT_EQ(closed, 0);
}

TEST_F(HouseAdsTest, TheBannerIsAFullWidthStripAtTheBottomOnceLoadedAndShown) {
    std::shared_ptr<BannerView> banner = ads.CreateBanner("", AdSize::SmartBanner, AdPosition::Bottom);
    // Showing before loading is remembered: the strip appears by itself once loaded, here checked
    // after 32 frames, with no second call.
    banner->Show();
    banner->LoadAd(Request());
    StepFrames(engine, 2);
    EXPECT_EQ(engine.Find("HouseAds Banner"), nullptr);  // still loading
    StepFrames(engine, kLoadFrames);
    GameObject* strip = engine.Find("HouseAds Banner");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->activeSelf());
    const UIRect* rect = strip->GetComponent<UIRect>();
    EXPECT_EQ(rect->ScaledSize(), Vector2(UIRect::kWidth, HouseAds::kBannerHeight));
    // A centre at half the height puts the strip between 0 and kBannerHeight, flush with the edge.
    EXPECT_EQ(rect->Center(), Vector2(UIRect::kWidth / 2.0f, HouseAds::kBannerHeight / 2.0f));
    EXPECT_FALSE(ads.IsShowingFullScreenAd());

    banner->Hide();
    EXPECT_FALSE(strip->activeSelf());
    // The hidden strip survives the scene change and Show activates the same object again, so the
    // pointer stays valid until Destroy. After that the test looks it up by name, and a further
    // Show does not bring it back.
    engine.LoadSceneNow("Scenes/Other");
    banner->Show();
    EXPECT_EQ(engine.Find("HouseAds Banner"), strip);
    EXPECT_TRUE(strip->activeSelf());
    banner->Destroy();
    EXPECT_EQ(engine.Find("HouseAds Banner"), nullptr);
    banner->Show();
    EXPECT_EQ(engine.Find("HouseAds Banner"), nullptr);
}

}  // namespace
