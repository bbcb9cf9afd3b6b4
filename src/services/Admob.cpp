#include "services/Admob.h"

#include "platform/Log.h"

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
    // The interstitial and video loads wait for an ad client; there is none to ask yet.
}

void Admob::OnDestroy() {
    Singleton<Admob>::OnDestroy();
    // Without a client there are no banner, interstitial or video handlers to release.
}

// No client: no banner object can be made, so there is nothing to show or hide.
void Admob::ShowBanner() {}
void Admob::HideBanner() {}

// No client: nothing is ever loaded.
void Admob::ShowInterstitial() {}

bool Admob::IsVideoLoaded() const { return false; }

void Admob::ShowVideo() {
    if (IsVideoLoaded()) return;
    RewardEvent e;
    e.IsRewarded = false;
    e.Type = "";
    e.Amount = 0.0;
    e.Message = "Video not ready\nTry again!";
    ProcessReward(e);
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
