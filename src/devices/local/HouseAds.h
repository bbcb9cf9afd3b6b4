#pragma once
// The desktop's ad network: house ads for our own games, drawn by the renderer over the game
// as UI objects kept across scene loads. Every load takes a moment and succeeds. The banner
// is a strip along the bottom of the canvas; the interstitial a full-screen card whose close
// button comes up after two seconds; the rewarded "video" a five-second animated card with a
// progress bar: watched to its end it raises rewarded ("continue", 1) and then closed, closed
// early only closed. Loads wait for nothing else: whether to ask is the game's business.
#include <memory>
#include <string_view>

#include "platform/AdClient.h"
#include "platform/GameObject.h"

class Engine;
class HouseAdsCard;

class HouseAds : public AdClient {
public:
    static constexpr double kLoadSeconds = 0.5;
    static constexpr double kInterstitialCloseAfter = 2.0;
    static constexpr double kVideoSeconds = 5.0;
    static constexpr std::string_view kRewardType = "continue";
    static constexpr double kRewardAmount = 1.0;
    static constexpr float kBannerHeight = 100.0f;  // canvas units, the full width
    static constexpr int kBannerOrder = 900;

    HouseAds();
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    std::shared_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;
    RewardBasedVideoAd& RewardBasedVideo() override;
    bool IsShowingFullScreenAd() const override;
    void Attach(Engine* engine) override { engine_ = engine; }

    // The full-screen card on the screen, or null.
    HouseAdsCard* Card() const;

private:
    class Banner;
    class Interstitial;
    class Video;

    double Now() const;
    HouseAdsCard* OpenCard(int kind, double closeAfter, double length);
    void RemoveCard(HouseAdsCard* card);

    Engine* engine_ = nullptr;
    std::shared_ptr<Video> video_;
    Ref<GameObject> card_;
};
