/*
 * Steps an Admob component frame by frame against a fake ad client and checks what it requests,
 * shows and reports. A test loads one of three registered scenes, steps the engine, plays the ad
 * network's part by calling the fake, then reads the fake's records, the captured log or its own
 * listeners. Ad requests come from routines that wait in real time, so expected times are given in
 * seconds with a few frames of slack. Set-up order matters: the client and reachability are in
 * place before a scene is loaded, and a component needs a frame before its effects are read.
 */
#include "services/Admob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/local/DesktopAppServices.h"
#include "platform/Engine.h"
#include "support/FakeAdClient.h"
#include "support/Recorder.h"

namespace {

// The length of one stepped frame in seconds, used as tolerance where an event can only be noticed
// at a frame's end.
constexpr double kFrame = 1.0 / 60.0;

// An engine whose ads come from a fake and whose network the test sets.
class AdmobTest : public ::testing::Test {
protected:
    // Scenes are only registered here, so a test can still change reachability before loading one.
    // Reachability 2 lets ads be requested; with 1 the component keeps waiting.
    AdmobTest() {
        engine.SetAdClient(&ads);
        engine.SetAppServices(&app);
        app.OverrideReachability(2);
        // The flag is set after AddComponent has returned, which is why tests step a frame before
        // looking for the banner.
        engine.RegisterScene("Scenes/WithBanner",
                             [](Engine& e) { e.CreateObject("Admob").AddComponent<Admob>().isShowBanner = true; });
        engine.RegisterScene("Scenes/NoBanner", [](Engine& e) { e.CreateObject("Admob").AddComponent<Admob>(); });
        engine.RegisterScene("Scenes/Empty", [](Engine&) {});
    }

    // Steps until `done` holds after a frame; returns the real time then (-1: never).
    template <class F>
    double StepUntil(F done, int maxFrames = 3000) {
        // 3000 frames are 50 seconds, well beyond the longest wait here. The condition is tested
        // after a step, so one that already holds still costs a frame.
        for (int i = 0; i < maxFrames; ++i) {
            StepFrames(engine, 1);
            if (done()) return engine.time().realtimePrecise();
        }
        return -1.0;
    }

    Admob& Live() {
        engine.LoadSceneNow("Scenes/NoBanner");
        StepFrames(engine, 1);
        return *Admob::Instance(engine);
    }

    // The engine keeps pointers to the two objects above it. Members are destroyed in reverse
    // order, so the engine goes before them.
    FakeAdClient ads;
    DesktopAppServices app;
    Engine engine;
    LogCapture log;
};

TEST_F(AdmobTest, NothingIsRequestedOffALocalNetworkAndTheNextCheckRequestsBoth) {
    // Carrier data only, and the game paused: the waits count real time all the same.
    app.OverrideReachability(1);
    Live();
    engine.time().SetTimeScale(0.0f);
    const double gameTime = engine.time().timePrecise();
    // Ten seconds, enough for many checks to pass without a request.
    StepFrames(engine, 600);
    EXPECT_TRUE(ads.interstitials.empty());
    EXPECT_TRUE(ads.video.loads.empty());

    app.OverrideReachability(2);
    const double switched = engine.time().realtimePrecise();
    const double videoAt = StepUntil([&] { return !ads.video.loads.empty(); });
    ASSERT_GT(videoAt, 0.0);
    // A change of network is noticed at the next check, up to one second away, plus frame slack.
    EXPECT_LE(videoAt - switched, 1.0 + 3 * kFrame);
    EXPECT_EQ(ads.video.loads, std::vector<std::string>{std::string(Admob::videoId)});
    // Read in the frame of the first video load, so both requests must come from the same check.
    ASSERT_EQ(ads.interstitials.size(), 1u);
    EXPECT_EQ(ads.interstitials[0]->adUnitId, Admob::interstitialId);
    EXPECT_EQ(ads.interstitials[0]->loads, 0);  // made at the check, loaded two seconds later
    const double loadAt = StepUntil([&] { return ads.InterstitialLoads() == 1; });
    EXPECT_GE(loadAt - videoAt, 2.0 - 1e-6);
    EXPECT_LE(loadAt - videoAt, 2.0 + 3 * kFrame);
    // Compared exactly: at time scale zero game time must not have moved, while real time ran on
    // for more than ten seconds.
    EXPECT_EQ(engine.time().timePrecise(), gameTime);
    // Five more seconds show that the checks end once both ads have been requested.
    StepFrames(engine, 300);
    EXPECT_EQ(ads.interstitials.size(), 1u);
    EXPECT_EQ(ads.video.loads.size(), 1u);
}

TEST_F(AdmobTest, ABannerIsMadeOnceAtTheBottomAndEveryRequestNamesTheTestDevices) {
    engine.LoadSceneNow("Scenes/WithBanner");
    StepFrames(engine, 1);
    ASSERT_EQ(ads.banners.size(), 1u);
    const FakeAdClient::Banner& banner = *ads.banners[0];
    EXPECT_EQ(banner.adUnitId, "");
    EXPECT_EQ(banner.size, AdSize::SmartBanner);
    EXPECT_EQ(banner.position, AdPosition::Bottom);
    EXPECT_TRUE(banner.visible);
    // Copied into a vector because the fake records the devices of a request as one.
    const std::vector<std::string> devices(Admob::kTestDevices.begin(), Admob::kTestDevices.end());
    ASSERT_EQ(banner.loads.size(), 1u);
    EXPECT_EQ(banner.loads[0], devices);
    // A second call must reuse the existing banner: neither a new object nor another load.
    Admob::Instance(engine)->ShowBanner();
    EXPECT_EQ(ads.banners.size(), 1u);
    EXPECT_EQ(banner.loads.size(), 1u);
}

TEST_F(AdmobTest, AHiddenBannerBeforeAnyBannerCreatesNone) {
    Live().HideBanner();
    // A few frames give a banner created late the chance to show up.
    StepFrames(engine, 5);
    EXPECT_TRUE(ads.banners.empty());
}

// After an interstitial is closed, or fails to load, it is thrown away and the next one is
// loaded no earlier than three seconds later.
class AdmobInterstitialTest : public AdmobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdmobInterstitialTest, AFreshOneFollowsNoEarlierThanThreeSeconds) {
    // True plays an ad that is shown and closed, false one that fails to load. The expectations
    // after the branch are the same for both.
    const bool closed = GetParam();
    Admob& admob = Live();
    StepUntil([&] { return ads.InterstitialLoads() == 1; });
    // The fake keeps its record after the ad is destroyed, so this reference can still be read
    // once a second ad exists.
    FakeAdClient::Interstitial& first = *ads.LastInterstitial();
    if (closed) {
        admob.ShowInterstitial();
        EXPECT_EQ(first.shows, 0);  // not loaded yet: nothing happens
        first.loaded = true;
        admob.ShowInterstitial();
        EXPECT_EQ(first.shows, 1);
        ads.CloseInterstitial(first);
    } else {
        ads.FailInterstitial(first);
    }
    // No frame has run since the notification, so both waits are measured from here. With this
    // moment as 0, the next ad is made at 1.0 and loaded at 3.0.
    const double at = engine.time().realtimePrecise();
    EXPECT_TRUE(first.destroyed);
    const double madeAt = StepUntil([&] { return ads.interstitials.size() == 2; });
    const double loadedAt = StepUntil([&] { return ads.LastInterstitial()->loads == 1; });
    // Two waits of real time, one after the other, each in a routine of its own: the request
    // follows each at once, in the frame its wait ends.
    EXPECT_NEAR(madeAt - at, 1.0, 1e-6);
    EXPECT_NEAR(loadedAt - at, 3.0, 1e-6);
    // This count runs over all interstitials: one load of the first and one of the second.
    EXPECT_EQ(ads.InterstitialLoads(), 2);
}

INSTANTIATE_TEST_SUITE_P(ClosedOrFailed, AdmobInterstitialTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Closed" : "FailedToLoad"; });

TEST_F(AdmobTest, ShowVideoNotReadyReachesTheListenerOnceOneFrameLater) {
    Admob& admob = Live();
    std::vector<RewardEvent> got;
    std::vector<Admob*> senders;
    // The listener captures both vectors by reference. They are declared before the subscription
    // and so outlive it.
    const Subscription listening = admob.OnVideoCompleted.Bind([&](Admob& sender, const RewardEvent& e) {
        senders.push_back(&sender);
        got.push_back(e);
    });
    // Drops what start-up logged, so the counts below cover ShowVideo alone.
    log.Clear();
    admob.ShowVideo();
    EXPECT_EQ(ads.video.shows, 0);
    EXPECT_TRUE(got.empty());
    // This line is logged inside the call, while the listener and its own log line wait for the
    // next frame. Callers can therefore rely on ShowVideo returning before their listener runs.
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::ProcessReward"), 1);
    StepFrames(engine, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].IsRewarded);
    EXPECT_EQ(got[0].Type, "");
    EXPECT_EQ(got[0].Amount, 0.0);
    EXPECT_EQ(got[0].Message, "Video not ready\nTry again!");
    EXPECT_EQ(senders[0], &admob);
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::handler"), 1);
    // More frames would reveal a second delivery of the same event.
    StepFrames(engine, 3);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdmobTest, ShowVideoWithoutListenersOnlyLogsProcessReward) {
    Admob& admob = Live();
    log.Clear();
    admob.ShowVideo();
    StepFrames(engine, 2);
    // The whole log is compared in size, so an "Admob::handler" line would fail here: that one is
    // written only when somebody listens.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], (LogLine{LogLevel::Info, "Admob::ProcessReward"}));
}

TEST_F(AdmobTest, ARewardArrivesAFrameLaterTheCloseAtOnceAndEachLoadsTheNextVideo) {
    Admob& admob = Live();
    // The first load must be done before the notifications, as the final count of three includes
    // it.
    StepUntil([&] { return ads.video.loads.size() == 1; });
    EXPECT_FALSE(admob.IsVideoLoaded());
    ads.video.loaded = true;
    ASSERT_TRUE(admob.IsVideoLoaded());

    std::vector<RewardEvent> completed;
    std::vector<const RewardBasedVideoAd*> closedBy;
    const Subscription completions =
        admob.OnVideoCompleted.Bind([&](Admob&, const RewardEvent& e) { completed.push_back(e); });
    const Subscription closes = admob.OnVideoClose.Bind([&](RewardBasedVideoAd& sender) { closedBy.push_back(&sender); });
    admob.ShowVideo();
    EXPECT_EQ(ads.video.shows, 1);

    log.Clear();
    // The reward and the close come without a frame between them. The reward stays queued while
    // the close goes straight through, so listeners hear the close first although it happened
    // second.
    ads.RewardVideo("coins", 2.5);
    EXPECT_TRUE(completed.empty());
    ads.CloseVideo();
    EXPECT_EQ(closedBy, std::vector<const RewardBasedVideoAd*>{&ads.video});  // at once, with the network's sender
    EXPECT_TRUE(completed.empty());
    StepFrames(engine, 1);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(completed[0].IsRewarded);
    EXPECT_EQ(completed[0].Type, "coins");
    EXPECT_EQ(completed[0].Amount, 2.5);
    EXPECT_EQ(completed[0].Message, "Rewarded!");
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::HandleRewardBasedVideoRewarded"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "User rewarded with: 2.5 coins"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::HandleRewardBasedVideoClosed"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::handler"), 1);

    // One load routine per notification: two requests a second later.
    StepFrames(engine, 70);
    EXPECT_EQ(ads.video.loads.size(), 3u);
}

TEST_F(AdmobTest, AShownVideoWithNoAnswerIsClosedAfterFifteenSecondsOfRealTime) {
    Admob& admob = Live();
    StepUntil([&] { return ads.video.loads.size() == 1; });
    ads.video.loaded = true;
    int closes = 0;
    const Subscription listening = admob.OnVideoClose.Bind([&](RewardBasedVideoAd&) { ++closes; });
    // A video that answers in time: no time-out later.
    admob.ShowVideo();
    StepFrames(engine, 60);
    ads.CloseVideo();
    EXPECT_EQ(closes, 1);
    // About 16.7 seconds, longer than the time-out, so a timer left running by the answered show
    // would raise a second close here.
    StepFrames(engine, 1000);
    EXPECT_EQ(closes, 1);

    ads.video.loaded = true;
    // The load set off by the first close has happened by now, so the time-out's own load can be
    // counted from this number.
    const std::size_t loads = ads.video.loads.size();
    log.Clear();
    const double shownAt = engine.time().realtimePrecise();
    admob.ShowVideo();
    // With game time stopped, a time-out that counted game time would never come and StepUntil
    // would return -1.
    engine.time().SetTimeScale(0.0f);  // as the continue offer does
    const double closedAt = StepUntil([&] { return closes == 2; });
    EXPECT_NEAR(closedAt - shownAt, Admob::kVideoTimeout, 2 * kFrame);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    StepFrames(engine, 70);
    EXPECT_EQ(ads.video.loads.size(), loads + 1) << "the next video is asked for";
    // Its late close is swallowed; the next show times out again on its own clock.
    ads.CloseVideo();
    EXPECT_EQ(closes, 2);
    ads.video.loaded = true;
    admob.ShowVideo();
    // The close swallowed above must not carry over: after a new show, a close reaches the
    // listener again.
    ads.CloseVideo();
    EXPECT_EQ(closes, 3) << "a new show is answered normally";
    engine.time().SetTimeScale(1.0f);
}

TEST_F(AdmobTest, ARewardNobodyListensToIsLoggedAndTheNextVideoLoads) {
    Admob& admob = Live();
    StepUntil([&] { return ads.video.loads.size() == 1; });
    log.Clear();
    ads.RewardVideo("continue", 1.0);
    // Long enough for the one-second wait and the load after it.
    StepFrames(engine, 70);
    const std::vector<LogLine> expected = {
        {LogLevel::Info, "Admob::HandleRewardBasedVideoRewarded"},
        {LogLevel::Info, "User rewarded with: 1 continue"},
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ads.video.loads.size(), 2u);
    // A load has been requested, but the fake reports a video as loaded only when the test sets
    // its flag.
    EXPECT_FALSE(admob.IsVideoLoaded());
}

TEST_F(AdmobTest, FailuresReloadQuietlyAndLeavingTheAppIsOnlyLogged) {
    Live();
    StepUntil([&] { return ads.video.loads.size() == 1; });
    log.Clear();
    ads.FailVideo();
    ads.LeaveFromVideo();
    StepFrames(engine, 70);
    // One load from the start and one after the failure. A third would mean that leaving the app
    // had started one too.
    EXPECT_EQ(ads.video.loads.size(), 2u);
    EXPECT_EQ(log.Lines(),
              (std::vector<LogLine>{{LogLevel::Info, "Admob::HandleRewardBasedVideoLeftApplication"}}));
}

TEST_F(AdmobTest, ADuplicateAppliesItsBannerAndGoesWhileTheLiveOneKeepsItsListeners) {
    engine.LoadSceneNow("Scenes/WithBanner");
    StepFrames(engine, 1);
    Admob* live = Admob::Instance(engine);
    int completions = 0;
    const Subscription listening = live->OnVideoCompleted.Bind([&](Admob&, const RewardEvent&) { ++completions; });
    ASSERT_EQ(ads.banners.size(), 1u);
    EXPECT_TRUE(ads.banners[0]->visible);
    EXPECT_EQ(ads.video.Subscribers(), 4u);

    engine.LoadSceneNow("Scenes/NoBanner");
    // Right after the load both components exist. The duplicate goes during the next frames, and
    // the one from the first scene survives the scene change.
    ASSERT_EQ(engine.FindObjectsOfType<Admob>().size(), 2u);
    StepFrames(engine, 2);
    // The duplicate's setting wins over the live one's: the shared banner is hidden but kept, so
    // it can be shown again.
    EXPECT_FALSE(ads.banners[0]->visible);
    EXPECT_FALSE(ads.banners[0]->destroyed);
    EXPECT_EQ(ads.banners.size(), 1u);
    EXPECT_EQ(engine.FindObjectsOfType<Admob>(), std::vector<Admob*>{live});
    EXPECT_EQ(Admob::Instance(engine), live);
    EXPECT_EQ(ads.video.Subscribers(), 4u);  // registered once, and the duplicate's end kept them
    EXPECT_EQ(ads.interstitials.size(), 0u);

    // No video is loaded, so this raises the "not ready" event, a simple way to show that the
    // listener bound before the scene change is still attached.
    live->ShowVideo();
    StepFrames(engine, 1);
    EXPECT_EQ(completions, 1);
    // The live one's routines still run: its loads come.
    StepFrames(engine, 200);
    EXPECT_EQ(ads.video.loads.size(), 1u);
    EXPECT_EQ(ads.interstitials.size(), 1u);
}

TEST_F(AdmobTest, TearingDownTheLiveOneReleasesTheAdsAndStopsItsRoutines) {
    engine.LoadSceneNow("Scenes/WithBanner");
    // Waits until a banner, an interstitial and the video subscriptions all exist, so that there
    // is something of each to release.
    StepUntil([&] { return ads.InterstitialLoads() == 1; });
    Admob* live = Admob::Instance(engine);
    // The component is gone when this returns, so `live` must not be used below.
    engine.DestroyImmediate(live->gameObject());
    EXPECT_TRUE(ads.banners[0]->destroyed);
    EXPECT_TRUE(ads.LastInterstitial()->destroyed);
    EXPECT_EQ(ads.video.Subscribers(), 0u);
    // Notifications now reach nobody and start nothing.
    ads.CloseVideo();
    ads.CloseInterstitial(*ads.LastInterstitial());
    // Five seconds exceed the three that a replacement interstitial would take.
    StepFrames(engine, 300);
    EXPECT_EQ(ads.interstitials.size(), 1u);
    EXPECT_EQ(ads.video.loads.size(), 1u);
}

// The shared ad objects belong to one game: a second engine asks its own client for its own
// banner, and hiding one game's banner leaves the other's up.
TEST_F(AdmobTest, EachEngineHasItsOwnAdObjects) {
    FakeAdClient otherAds;
    Engine other;
    other.SetAdClient(&otherAds);
    // Both engines share the app services, so the ad clients are what keeps them apart.
    other.SetAppServices(&app);
    other.RegisterScene("Scenes/WithBanner",
                        [](Engine& e) { e.CreateObject("Admob").AddComponent<Admob>().isShowBanner = true; });
    engine.LoadSceneNow("Scenes/WithBanner");
    other.LoadSceneNow("Scenes/WithBanner");
    StepFrames(engine, 1);
    StepFrames(other, 1);
    ASSERT_EQ(ads.banners.size(), 1u);
    ASSERT_EQ(otherAds.banners.size(), 1u);
    Admob::Instance(engine)->HideBanner();
    EXPECT_FALSE(ads.banners[0]->visible);
    EXPECT_TRUE(otherAds.banners[0]->visible);
    // Stronger than being visible now: the other banner was never hidden, not even for a moment.
    EXPECT_EQ(otherAds.banners[0]->hides, 0);
}

}  // namespace
