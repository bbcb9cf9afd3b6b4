#pragma once
// The gateway to the advertising network: the banner each scene asks for, the interstitial
// shown on some returns to the menu, and the rewarded video behind the continue offer.
//
// The banner, the interstitial and the rewarded-video object are shared by every Admob
// component of an engine (the live one and a duplicate a later scene brings); the two events
// belong to the live one, reached through Instance(). The interstitial and the video are only loaded
// over a local-area network; the waits count real time, so they go on while the game is
// paused for the video.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AdClient.h"
#include "platform/Event.h"
#include "services/RewardEvent.h"
#include "services/Singleton.h"

class Admob : public Singleton<Admob> {
public:
    static constexpr std::string_view kTypeName = "Admob";

    // ---- ad settings: the ad units and the devices that get test ads -----------------------
    static constexpr std::string_view bannerId = "";
    static constexpr std::string_view interstitialId = "shunt-house-interstitial-menu";
    static constexpr std::string_view videoId = "shunt-house-rewarded-continue";
    static constexpr std::array<std::string_view, 3> kTestDevices = {
        "shunt-dev-desktop-0001", "shunt-dev-desktop-0002", "shunt-ci-runner-0001"};

    Admob() = default;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Admob>(*this); }

    // Set in the scene: whether the scene that holds this component shows the banner.
    bool isShowBanner = false;

    // (this Admob, outcome): a rewarded-video outcome, one frame after it was produced.
    Event<Admob&, const RewardEvent&> OnVideoCompleted;
    // (the ad network's video): the rewarded video was closed.
    Event<RewardBasedVideoAd&> OnVideoClose;

    // Identifiers added to every ad request.
    std::array<std::string, 3> testDevices{std::string(kTestDevices[0]), std::string(kTestDevices[1]),
                                           std::string(kTestDevices[2])};

    void Start() override;
    void OnDestroy() override;

    void ShowBanner();
    void HideBanner();
    // Shows the interstitial if one is loaded; nothing is requested here.
    void ShowInterstitial();
    // A rewarded video is loaded and can be shown.
    bool IsVideoLoaded() const;
    // Shows the rewarded video, or tells the listeners (a frame later) that it is not ready.
    // A shown video that gives no answer (reward or close) within kVideoTimeout seconds of
    // real time counts as closed: OnVideoClose is raised and the next video loaded; what the
    // client says about that show afterwards, up to its close, is ignored.
    void ShowVideo();
    static constexpr float kVideoTimeout = 15.0f;

    // The ad network's rewarded notification.
    void HandleRewardBasedVideoRewarded(RewardBasedVideoAd& sender, const AdReward& reward);

protected:
    bool IsReInit() override { return true; }
    virtual void ProcessReward(RewardEvent e);

private:
    void HandleRewardBasedVideoFailedToLoad(RewardBasedVideoAd& sender, const AdErrorEventArgs& args);
    void HandleRewardBasedVideoClosed(RewardBasedVideoAd& sender);
    void HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd& sender);
    void HandleInterstitialClosed(InterstitialAd& sender);
    void HandleInterstitialFailedToLoad(InterstitialAd& sender, const AdErrorEventArgs& args);

    void Init();
    void RegisterEvents();
    void UnRegisterEvents();
    AdRequest GetAdRequest() const;
    void RequestBanner();
    void RequestRewardBasedVideo();
    Routine RequestInterstitial();
    Routine LoadVideo();
    Routine Reward(RewardEvent e);
    Routine VideoTimeout(unsigned show);
    bool LateAnswer();
    bool OnLocalAreaNetwork();
    void TraceAd(const char* what);

    unsigned videoShows_ = 0;    // the timeout of an earlier show ignores later ones
    bool videoAnswered_ = true;  // the current show has had its reward or close
    bool timedOut_ = false;      // the current show timed out and has not closed since

    // The ad objects every Admob of one engine shares, kept in the engine.
    struct AdObjects {
        std::shared_ptr<BannerView> bannerView;
        std::shared_ptr<InterstitialAd> interstitial;
        RewardBasedVideoAd* rewardBasedVideo = nullptr;
    };
    AdObjects& Shared() const { return engine().State<AdObjects>(); }
};
