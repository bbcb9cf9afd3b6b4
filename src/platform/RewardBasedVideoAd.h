#pragma once
// The rewarded video: the ad client keeps a single one for the whole run. It loads one video
// at a time; showing it ends with the closed notification, preceded by the rewarded one when
// the user watched it to its reward.
#include <string_view>

#include "platform/AdErrorEventArgs.h"
#include "platform/AdRequest.h"
#include "platform/AdReward.h"
#include "platform/Event.h"

class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, std::string_view adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded video; does nothing when none is loaded.
    virtual void Show() = 0;

    // (sender: this object[, data]). Raised on the frame loop's thread, between frames.
    Event<RewardBasedVideoAd&, const AdErrorEventArgs&> OnAdFailedToLoad;
    Event<RewardBasedVideoAd&, const AdReward&> OnAdRewarded;
    Event<RewardBasedVideoAd&> OnAdClosed;
    Event<RewardBasedVideoAd&> OnAdLeftApplication;
};
