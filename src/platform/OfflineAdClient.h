#pragma once
// An ad network that is never reached: ads are made but never load, so nothing is ever shown
// and no notification comes. The engine's default until a real client is set.
#include <memory>

#include "platform/AdClient.h"

class OfflineAdClient : public AdClient {
public:
    std::shared_ptr<BannerView> CreateBanner(std::string_view, AdSize, AdPosition) override {
        return std::make_shared<Banner>();
    }
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view) override {
        return std::make_shared<Interstitial>();
    }
    RewardBasedVideoAd& RewardBasedVideo() override { return video_; }

private:
    class Banner : public BannerView {
    public:
        void LoadAd(const AdRequest&) override {}
        void Show() override {}
        void Hide() override {}
        void Destroy() override {}
    };
    class Interstitial : public InterstitialAd {
    public:
        void LoadAd(const AdRequest&) override {}
        bool IsLoaded() const override { return false; }
        void Show() override {}
        void Destroy() override {}
    };
    class Video : public RewardBasedVideoAd {
    public:
        void LoadAd(const AdRequest&, std::string_view) override {}
        bool IsLoaded() const override { return false; }
        void Show() override {}
    };
    Video video_;
};
