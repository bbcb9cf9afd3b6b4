#pragma once
// A full-screen ad shown between screens. One object loads one ad: once it has been shown and
// closed, or has failed to load, it is thrown away and a new one is made.
#include "platform/AdErrorEventArgs.h"
#include "platform/AdRequest.h"
#include "platform/Event.h"

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded ad; does nothing when none is loaded.
    virtual void Show() = 0;
    // Takes it off the screen if it is up, and stops it: no notification comes after this.
    virtual void Destroy() = 0;

    // (sender: this object[, data]). Raised on the frame loop's thread, between frames.
    Event<InterstitialAd&> OnAdClosed;
    Event<InterstitialAd&, const AdErrorEventArgs&> OnAdFailedToLoad;
};
