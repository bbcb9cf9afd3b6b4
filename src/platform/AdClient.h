#pragma once
// The advertising network as the game sees it: it makes banners and interstitials, keeps the
// one rewarded video, and says whether a full-screen ad covers the game.
//
// Notifications arrive on the frame loop's thread, a frame or more after what caused them,
// never inside it: implementations queue them with Post and the engine delivers them after
// each frame. A notification is dropped when its ad object has gone by then.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/BannerView.h"
#include "platform/InterstitialAd.h"
#include "platform/RewardBasedVideoAd.h"

class Engine;
class OutsideTap;

class AdClient {
public:
    virtual ~AdClient();

    virtual std::shared_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
    // The one rewarded-video object; it lives as long as the client.
    virtual RewardBasedVideoAd& RewardBasedVideo() = 0;
    // An interstitial or a video covers the screen: the desktop loop leaves Escape to it.
    virtual bool IsShowingFullScreenAd() const { return false; }
    // The engine this client draws into and takes its input from; null when it goes away.
    virtual void Attach(Engine* engine) { (void)engine; }

    // Called by the engine after every frame: delivers the notifications that are due.
    // A tap may say how many are delivered (a replay delivers what was recorded).
    void DeliverDue(std::int64_t frame, double realtime, OutsideTap* tap = nullptr);
    std::size_t PendingNotifications() const { return pending_.size(); }

protected:
    // Queues a notification for after the next frame, and not before `notBefore` seconds of
    // real time (the engine's clock that ignores the time scale).
    void Post(std::function<void()> notification, double notBefore = 0.0);

private:
    struct Pending {
        std::int64_t madeAt;
        double notBefore;
        std::function<void()> notify;
    };
    std::vector<Pending> pending_;
    // Sorting room for DeliverDue, kept from frame to frame (a handful of entries at most).
    std::vector<Pending> due_, later_;
    std::int64_t lastDelivered_ = 0;
};
