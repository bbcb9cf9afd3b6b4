#include "services/Admob.h"

#include <sstream>

#include "platform/AppServices.h"
#include "platform/Log.h"
#include "services/CoroutineUtilities.h"

namespace {
constexpr int kLocalAreaNetwork = 2;
}  // namespace

void Admob::ResetForTests() {
    Singleton<Admob>::ResetForTests();
    bannerView.reset();
    interstitial.reset();
    rewardBasedVideo = nullptr;
}

// ---- lifecycle ----------------------------------------------------------------------------

void Admob::Start() {
    Init();
    // A duplicate only applies its banner choice, then goes.
    if (duplicated) engine().Destroy(gameObject());
}

void Admob::Init() {
    if (isShowBanner)
        ShowBanner();
    else
        HideBanner();
    if (duplicated) return;
    StartRoutine(RequestInterstitial());
    RegisterEvents();
    if (!IsVideoLoaded()) StartRoutine(LoadVideo());
}

void Admob::OnDestroy() {
    Singleton<Admob>::OnDestroy();
    // The ad objects are shared: only the live component's teardown releases them.
    if (duplicated) return;
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
    UnRegisterEvents();
}

// ---- banner -------------------------------------------------------------------------------

void Admob::ShowBanner() {
    if (!bannerView) RequestBanner();
    bannerView->Show();
    TraceAd("banner_show");
}

void Admob::HideBanner() {
    if (!bannerView) return;
    bannerView->Hide();
    TraceAd("banner_hide");
}

void Admob::RequestBanner() {
    bannerView = engine().ads().CreateBanner(bannerId, AdSize::SmartBanner, AdPosition::Bottom);
    bannerView->LoadAd(GetAdRequest());
}

AdRequest Admob::GetAdRequest() const {
    AdRequest::Builder builder;
    for (const std::string& device : testDevices) builder.AddTestDevice(device);
    return builder.Build();
}

// ---- interstitial -------------------------------------------------------------------------

Routine Admob::RequestInterstitial() {
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
    do {
        co_await CoroutineUtilities::WaitForRealTime(1.0f);
    } while (!OnLocalAreaNetwork());
    if (!interstitial) {
        interstitial = engine().ads().CreateInterstitial(interstitialId);
        interstitial->OnAdClosed.Bind(this, &Admob::HandleInterstitialClosed);
        interstitial->OnAdFailedToLoad.Bind(this, &Admob::HandleInterstitialFailedToLoad);
    }
    co_await CoroutineUtilities::WaitForRealTime(2.0f);
    if (!interstitial) co_return;
    interstitial->LoadAd(GetAdRequest());
    TraceAd("interstitial_load");
}

void Admob::HandleInterstitialClosed(const void* /*sender*/, const EventArgs& /*args*/) {
    StartRoutine(RequestInterstitial());
}

void Admob::HandleInterstitialFailedToLoad(const void* /*sender*/, const AdErrorEventArgs& /*args*/) {
    StartRoutine(RequestInterstitial());
}

void Admob::ShowInterstitial() {
    if (!interstitial || !interstitial->IsLoaded()) return;
    interstitial->Show();
    TraceAd("interstitial_show");
}

// ---- rewarded video -----------------------------------------------------------------------

void Admob::RegisterEvents() {
    if (rewardBasedVideo) return;
    rewardBasedVideo = &engine().ads().RewardBasedVideo();
    rewardBasedVideo->OnAdFailedToLoad.Bind(this, &Admob::HandleRewardBasedVideoFailedToLoad);
    rewardBasedVideo->OnAdRewarded.Bind(this, &Admob::HandleRewardBasedVideoRewarded);
    rewardBasedVideo->OnAdClosed.Bind(this, &Admob::HandleRewardBasedVideoClosed);
    rewardBasedVideo->OnAdLeftApplication.Bind(this, &Admob::HandleRewardBasedVideoLeftApplication);
}

void Admob::UnRegisterEvents() {
    if (!rewardBasedVideo) return;
    rewardBasedVideo->OnAdFailedToLoad.Unbind(this, &Admob::HandleRewardBasedVideoFailedToLoad);
    rewardBasedVideo->OnAdRewarded.Unbind(this, &Admob::HandleRewardBasedVideoRewarded);
    rewardBasedVideo->OnAdClosed.Unbind(this, &Admob::HandleRewardBasedVideoClosed);
    rewardBasedVideo->OnAdLeftApplication.Unbind(this, &Admob::HandleRewardBasedVideoLeftApplication);
    rewardBasedVideo = nullptr;
}

Routine Admob::LoadVideo() {
    for (;;) {
        co_await CoroutineUtilities::WaitForRealTime(1.0f);
        if (OnLocalAreaNetwork()) {
            RequestRewardBasedVideo();
            co_return;
        }
    }
}

void Admob::RequestRewardBasedVideo() {
    if (!rewardBasedVideo) return;
    rewardBasedVideo->LoadAd(GetAdRequest(), videoId);
    TraceAd("video_load");
}

bool Admob::IsVideoLoaded() const { return rewardBasedVideo != nullptr && rewardBasedVideo->IsLoaded(); }

void Admob::ShowVideo() {
    if (IsVideoLoaded()) {
        rewardBasedVideo->Show();
        TraceAd("video_show");
        videoAnswered_ = false;
        StartRoutine(VideoTimeout(++videoShows_));
        return;
    }
    RewardEvent e;
    e.IsRewarded = false;
    e.Type = "";
    e.Amount = 0.0;
    e.Message = "Video not ready\nTry again!";
    ProcessReward(e);
}

Routine Admob::VideoTimeout(unsigned show) {
    co_await CoroutineUtilities::WaitForRealTime(kVideoTimeout);
    if (show != videoShows_ || videoAnswered_) co_return;
    // The game waits with its time scale at 0: an ad client that never answers would freeze it.
    videoAnswered_ = true;
    timedOut_ = true;
    Log::Warning("The rewarded video gave no answer in 15 s; going on as if it was closed");
    TraceAd("video_closed");
    if (OnVideoClose.Count() > 0) OnVideoClose.Raise(rewardBasedVideo, EventArgs{});
    StartRoutine(LoadVideo());
}

bool Admob::LateAnswer() {
    // What the client says after the time-out has already been dealt with as a close.
    if (!timedOut_) return false;
    Log::Info("Admob: late answer of a timed-out video ignored");
    return true;
}

void Admob::HandleRewardBasedVideoRewarded(const void* /*sender*/, const AdReward& reward) {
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

void Admob::HandleRewardBasedVideoFailedToLoad(const void* /*sender*/, const AdErrorEventArgs& /*args*/) {
    StartRoutine(LoadVideo());
}

void Admob::HandleRewardBasedVideoClosed(const void* sender, const EventArgs& args) {
    if (LateAnswer()) {
        timedOut_ = false;  // the close ends the timed-out show
        return;
    }
    videoAnswered_ = true;
    TraceAd("video_closed");
    Log::Info("Admob::HandleRewardBasedVideoClosed");
    if (OnVideoClose.Count() > 0) OnVideoClose.Raise(sender, args);
    StartRoutine(LoadVideo());
}

void Admob::HandleRewardBasedVideoLeftApplication(const void* /*sender*/, const EventArgs& /*args*/) {
    Log::Info("Admob::HandleRewardBasedVideoLeftApplication");
}

void Admob::ProcessReward(RewardEvent e) {
    Log::Info("Admob::ProcessReward");
    StartRoutine(Reward(std::move(e)));
}

Routine Admob::Reward(RewardEvent e) {
    co_await WaitForNextFrame{};
    if (OnVideoCompleted.Count() > 0) {
        Log::Info("Admob::handler");
        OnVideoCompleted.Raise(this, e);
    }
}

// ---- helpers ------------------------------------------------------------------------------

bool Admob::OnLocalAreaNetwork() { return engine().app().NetworkReachability() == kLocalAreaNetwork; }

void Admob::TraceAd(const char* what) {
    if (engine().Tracing()) engine().TraceEvent("ad", {{"what", what}});
}
