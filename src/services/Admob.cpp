/*
 * Runs the game's ads through objects shared by the Admob components of one engine. Start applies
 * the scene's banner choice, and the live component then starts the interstitial and video cycles,
 * in which a close or a failed load begins the next wait and request. Rewarded outcomes travel
 * through ProcessReward and Reward to OnVideoCompleted a frame later, while closes raise
 * OnVideoClose directly. A numbered timeout stands in for a close when a shown video stays silent.
 */
#include "services/Admob.h"

#include <sstream>

#include "platform/AppServices.h"
#include "platform/Log.h"
#include "services/CoroutineUtilities.h"

namespace {
constexpr int kLocalAreaNetwork = 2;
}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------

void Admob::Start() {
    Init();
    // A duplicate only applies its banner choice, then goes.
    if (duplicated) engine().Destroy(gameObject());
}

void Admob::Init() {
    // The banner is shared, so a duplicate's choice takes effect on the one already on screen, and
    // that scene needs no second banner.
    if (isShowBanner)
        ShowBanner();
    else
        HideBanner();
    if (duplicated) return;
    StartRoutine(RequestInterstitial());
    RegisterEvents();
    // This has to follow RegisterEvents: until the shared video pointer is set, IsVideoLoaded is
    // false and RequestRewardBasedVideo returns without loading.
    if (!IsVideoLoaded()) StartRoutine(LoadVideo());
}

void Admob::OnDestroy() {
    Singleton<Admob>::OnDestroy();
    // The ad objects are shared: only the live component's teardown releases them.
    if (duplicated) return;
    // Resetting the pointer after Destroy is what makes the next ShowBanner create a new banner
    // instead of using the destroyed one.
    if (Shared().bannerView) {
        Shared().bannerView->Destroy();
        Shared().bannerView.reset();
    }
    if (Shared().interstitial) {
        Shared().interstitial->Destroy();
        Shared().interstitial.reset();
    }
    UnRegisterEvents();
}

// ---- banner -------------------------------------------------------------------------------

void Admob::ShowBanner() {
    if (!Shared().bannerView) RequestBanner();
    Shared().bannerView->Show();
    TraceAd("banner_show");
}

void Admob::HideBanner() {
    // Hiding never creates a banner, so a scene that wants none causes no banner request.
    if (!Shared().bannerView) return;
    Shared().bannerView->Hide();
    TraceAd("banner_hide");
}

void Admob::RequestBanner() {
    Shared().bannerView = engine().ads().CreateBanner(bannerId, AdSize::SmartBanner, AdPosition::Bottom);
    Shared().bannerView->LoadAd(GetAdRequest());
}

AdRequest Admob::GetAdRequest() const {
    AdRequest::Builder builder;
    for (const std::string& device : testDevices) builder.AddTestDevice(device);
    return builder.Build();
}

// ---- interstitial -------------------------------------------------------------------------

Routine Admob::RequestInterstitial() {
    if (Shared().interstitial) {
        Shared().interstitial->Destroy();
        Shared().interstitial.reset();
    }
    // The wait comes before the test, so even with the network present a request starts at least
    // one second late. This also spaces out the retries that HandleInterstitialFailedToLoad
    // starts.
    do {
        co_await CoroutineUtilities::WaitForRealTime(engine().time(), 1.0f);
    } while (!OnLocalAreaNetwork());
    // Another run of this routine may have created the interstitial during the wait. Checking
    // again keeps one shared object with one set of handlers.
    if (!Shared().interstitial) {
        Shared().interstitial = engine().ads().CreateInterstitial(interstitialId);
        Bind(Shared().interstitial->OnAdClosed, &Admob::HandleInterstitialClosed);
        Bind(Shared().interstitial->OnAdFailedToLoad, &Admob::HandleInterstitialFailedToLoad);
    }
    co_await CoroutineUtilities::WaitForRealTime(engine().time(), 2.0f);
    // The object can be released during the two-second wait, by OnDestroy or by a newer run of
    // this routine, so it is tested again before use.
    if (!Shared().interstitial) co_return;
    Shared().interstitial->LoadAd(GetAdRequest());
    TraceAd("interstitial_load");
}

void Admob::HandleInterstitialClosed(InterstitialAd& /*sender*/) {
    StartRoutine(RequestInterstitial());
}

void Admob::HandleInterstitialFailedToLoad(InterstitialAd& /*sender*/, const AdErrorEventArgs& /*args*/) {
    StartRoutine(RequestInterstitial());
}

void Admob::ShowInterstitial() {
    if (!Shared().interstitial || !Shared().interstitial->IsLoaded()) return;
    Shared().interstitial->Show();
    TraceAd("interstitial_show");
}

// ---- rewarded video -----------------------------------------------------------------------

void Admob::RegisterEvents() {
    // The pointer doubles as the registered flag: a second call returns here, so no handler is
    // bound twice and no reward is handled twice.
    if (Shared().rewardBasedVideo) return;
    Shared().rewardBasedVideo = &engine().ads().RewardBasedVideo();
    Bind(Shared().rewardBasedVideo->OnAdFailedToLoad, &Admob::HandleRewardBasedVideoFailedToLoad);
    Bind(Shared().rewardBasedVideo->OnAdRewarded, &Admob::HandleRewardBasedVideoRewarded);
    Bind(Shared().rewardBasedVideo->OnAdClosed, &Admob::HandleRewardBasedVideoClosed);
    Bind(Shared().rewardBasedVideo->OnAdLeftApplication, &Admob::HandleRewardBasedVideoLeftApplication);
}

void Admob::UnRegisterEvents() {
    // The four bindings end with this component, right after its OnDestroy; what is left is
    // to let the next live Admob register its own.
    Shared().rewardBasedVideo = nullptr;
}

// Polls once a second until the local network is reachable, makes a single request and ends. A
// failed load starts a new run, so retries are at least a second apart.
Routine Admob::LoadVideo() {
    for (;;) {
        co_await CoroutineUtilities::WaitForRealTime(engine().time(), 1.0f);
        if (OnLocalAreaNetwork()) {
            RequestRewardBasedVideo();
            co_return;
        }
    }
}

void Admob::RequestRewardBasedVideo() {
    if (!Shared().rewardBasedVideo) return;
    Shared().rewardBasedVideo->LoadAd(GetAdRequest(), videoId);
    TraceAd("video_load");
}

bool Admob::IsVideoLoaded() const { return Shared().rewardBasedVideo != nullptr && Shared().rewardBasedVideo->IsLoaded(); }

void Admob::ShowVideo() {
    if (IsVideoLoaded()) {
        Shared().rewardBasedVideo->Show();
        TraceAd("video_show");
        videoAnswered_ = false;
        // Each show gets its own number, which its timeout carries to tell whether it still
        // concerns the current show.
        StartRoutine(VideoTimeout(++videoShows_));
        return;
    }
    // A refusal takes the same path as a real reward, so listeners get it through one event and
    // tell them apart by IsRewarded.
    RewardEvent e;
    e.IsRewarded = false;
    e.Type = "";
    e.Amount = 0.0;
    e.Message = "Video not ready\nTry again!";
    ProcessReward(e);
}

Routine Admob::VideoTimeout(unsigned show) {
    co_await CoroutineUtilities::WaitForRealTime(engine().time(), kVideoTimeout);
    // If show 1 was answered and show 2 is running when the first timer ends, 1 differs from 2 and
    // the timer does nothing. Without the number it would close show 2 early.
    if (show != videoShows_ || videoAnswered_) co_return;
    // The game waits with its time scale at 0: an ad client that never answers would freeze it.
    videoAnswered_ = true;
    // From here until the client's close, LateAnswer swallows a reward, so a show already reported
    // as closed cannot also pay out.
    timedOut_ = true;
    Log::Warning("The rewarded video gave no answer in 15 s; going on as if it was closed");
    TraceAd("video_closed");
    if (RewardBasedVideoAd* video = Shared().rewardBasedVideo; video && OnVideoClose.Count() > 0)
        OnVideoClose.Raise(*video);
    StartRoutine(LoadVideo());
}

bool Admob::LateAnswer() {
    // What the client says after the time-out has already been dealt with as a close.
    if (!timedOut_) return false;
    Log::Info("Admob: late answer of a timed-out video ignored");
    return true;
}

void Admob::HandleRewardBasedVideoRewarded(RewardBasedVideoAd& /*sender*/, const AdReward& reward) {
    if (LateAnswer()) return;
    videoAnswered_ = true;
    TraceAd("video_rewarded");
    Log::Info("Admob::HandleRewardBasedVideoRewarded");
    std::ostringstream amount;
    amount << reward.Amount;  // general form: 1, 2.5
    Log::Info("User rewarded with: " + amount.str() + " " + reward.Type);
    if (OnVideoCompleted.Count() > 0) {
        RewardEvent e;
        e.IsRewarded = true;
        e.Type = reward.Type;
        e.Amount = reward.Amount;
        e.Message = "Rewarded!";
        ProcessReward(e);
    }
    StartRoutine(LoadVideo());
}

void Admob::HandleRewardBasedVideoFailedToLoad(RewardBasedVideoAd& /*sender*/, const AdErrorEventArgs& /*args*/) {
    StartRoutine(LoadVideo());
}

void Admob::HandleRewardBasedVideoClosed(RewardBasedVideoAd& sender) {
    if (LateAnswer()) {
        // VideoTimeout has already raised the close and started the next load, so only the flag is
        // cleared. Left set, it would make the answers of the next show be ignored too.
        timedOut_ = false;  // the close ends the timed-out show
        return;
    }
    videoAnswered_ = true;
    TraceAd("video_closed");
    Log::Info("Admob::HandleRewardBasedVideoClosed");
    if (OnVideoClose.Count() > 0) OnVideoClose.Raise(sender);
    StartRoutine(LoadVideo());
}

void Admob::HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd& /*sender*/) {
    Log::Info("Admob::HandleRewardBasedVideoLeftApplication");
}

void Admob::ProcessReward(RewardEvent e) {
    Log::Info("Admob::ProcessReward");
    StartRoutine(Reward(std::move(e)));
}

// The event is taken by value because the routine resumes a frame later, when the caller's copy is
// gone. Listeners are counted again after the wait, since they may have left meanwhile.
Routine Admob::Reward(RewardEvent e) {
    co_await WaitForNextFrame{};
    if (OnVideoCompleted.Count() > 0) {
        Log::Info("Admob::handler");
        OnVideoCompleted.Raise(*this, e);
    }
}

// ---- helpers ------------------------------------------------------------------------------

bool Admob::OnLocalAreaNetwork() { return engine().app().NetworkReachability() == kLocalAreaNetwork; }

void Admob::TraceAd(const char* what) {
    if (engine().Tracing()) engine().TraceEvent("ad", {{"what", what}});
}
