#pragma once
// The gateway to the advertising network: the banner, the interstitial on the way back to
// the menu and the rewarded video behind the continue offer.
//
// No ad client is connected yet: there is never a banner, an interstitial or a loaded
// video, so IsVideoLoaded is false, ShowInterstitial does nothing and ShowVideo reports
// "not ready" to its listeners, one frame later, as it would with a client that has
// nothing loaded.
#include <memory>
#include <string_view>

#include "platform/Event.h"
#include "services/RewardEvent.h"
#include "services/Singleton.h"

class Admob : public Singleton<Admob> {
public:
    static constexpr std::string_view kTypeName = "Admob";

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Admob>(*this); }

    // Set in the scene: whether the scene that holds this component shows the banner.
    bool isShowBanner = false;

    // (sender, outcome): a rewarded-video outcome, one frame after it was produced.
    Event<Component*, const RewardEvent&> OnVideoCompleted;
    // (sender): the rewarded video was closed.
    Event<Component*> OnVideoClose;

    void Start() override;
    void OnDestroy() override;

    void ShowBanner();
    void HideBanner();
    // Shows the interstitial if one is loaded.
    void ShowInterstitial();
    // A rewarded video is loaded and can be shown.
    bool IsVideoLoaded() const;
    // Shows the rewarded video, or tells the listeners it is not ready.
    void ShowVideo();

protected:
    bool IsReInit() override { return true; }
    virtual void ProcessReward(RewardEvent e);

private:
    void Init();
    Routine Reward(RewardEvent e);
};
