#pragma once
// A banner ad: a strip at the top or the bottom of the screen. It becomes visible once it has
// loaded and has been told to show.
#include "platform/AdRequest.h"

// Full width: the banner spans the screen and the ad network picks its height.
enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Removes it from the screen for good; every later call does nothing.
    virtual void Destroy() = 0;
};
