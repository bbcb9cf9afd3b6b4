/*
 * Stands in for the ad network behind the AdClient interface. Banners and interstitials are made
 * on request and handed out as shared pointers, while the lists here keep a second reference for
 * the test to inspect. The reward video is a single member that every caller shares. Loading has
 * no outcome of its own: the test sets `loaded` or raises a notification to move the game on.
 */
#pragma once
// An ad client whose loads and notifications the test fires. Every call the game makes is
// recorded; the Fire/Finish calls raise the notifications at once, as the engine would
// between two frames.
#include <memory>
#include <string>
#include <vector>

#include "platform/AdClient.h"

class FakeAdClient : public AdClient {
public:
    class Banner : public BannerView {
    public:
        std::string adUnitId;
        AdSize size = AdSize::SmartBanner;
        AdPosition position = AdPosition::Top;
        // A request without test devices still adds an empty entry, so the size is the number of
        // requests.
        std::vector<std::vector<std::string>> loads;  // the test devices of each request
        int shows = 0, hides = 0;
        bool visible = false;
        bool destroyed = false;
        void LoadAd(const AdRequest& request) override {
            std::vector<std::string>& devices = loads.emplace_back();
            // Copied into plain strings, so the record does not depend on the request living on.
            for (const PoolString& d : request.TestDevices()) devices.emplace_back(d.begin(), d.end());
        }
        void Show() override {
            ++shows;
            visible = true;
        }
        void Hide() override {
            ++hides;
            visible = false;
        }
        void Destroy() override { destroyed = true; }
    };

    class Interstitial : public InterstitialAd {
    public:
        std::string adUnitId;
        int loads = 0, shows = 0;
        // Set by the test; LoadAd only counts, so an ad is not ready merely because it was
        // requested.
        bool loaded = false;
        bool destroyed = false;
        void LoadAd(const AdRequest&) override { ++loads; }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            ++shows;
            // Showing uses the ad up: the test must set `loaded` again before the next one counts
            // as ready.
            loaded = false;
        }
        // Only marks the ad; the object stays in `interstitials` and can still be inspected.
        void Destroy() override { destroyed = true; }
    };

    class Video : public RewardBasedVideoAd {
    public:
        std::vector<std::string> loads;  // ad unit of each request
        int shows = 0;
        bool loaded = false;
        void LoadAd(const AdRequest&, std::string_view adUnitId) override { loads.emplace_back(adUnitId); }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            ++shows;
            loaded = false;
        }
        // Handlers summed over the four events, so one on each gives 4; comparing counts shows
        // whether a listener let go of all of them.
        std::size_t Subscribers() const {
            return OnAdFailedToLoad.Count() + OnAdRewarded.Count() + OnAdClosed.Count() + OnAdLeftApplication.Count();
        }
    };

    std::vector<std::shared_ptr<Banner>> banners;
    std::vector<std::shared_ptr<Interstitial>> interstitials;
    Video video;

    std::shared_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) override {
        auto b = std::make_shared<Banner>();
        b->adUnitId = std::string(adUnitId);
        b->size = size;
        b->position = position;
        banners.push_back(b);
        return b;
    }
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override {
        auto i = std::make_shared<Interstitial>();
        i->adUnitId = std::string(adUnitId);
        interstitials.push_back(i);
        return i;
    }
    RewardBasedVideoAd& RewardBasedVideo() override { return video; }

    // The newest interstitial, or null.
    Interstitial* LastInterstitial() const { return interstitials.empty() ? nullptr : interstitials.back().get(); }
    // Includes interstitials the game has since replaced: two ads with 2 and 1 loads give 3.
    int InterstitialLoads() const {
        int n = 0;
        for (const auto& i : interstitials) n += i->loads;
        return n;
    }

    // Notifications. The fake keeps its objects alive, so a handler may let go of its own.
    void CloseInterstitial(Interstitial& ad) { ad.OnAdClosed.Raise(ad); }
    // Leaves `loaded` as it is; only the notification is sent.
    void FailInterstitial(Interstitial& ad) { ad.OnAdFailedToLoad.Raise(ad, AdErrorEventArgs{"No fill"}); }
    void FailVideo() { video.OnAdFailedToLoad.Raise(video, AdErrorEventArgs{"No fill"}); }
    // Does not close the video: the test calls CloseVideo itself and so picks the order of the two
    // events.
    void RewardVideo(const std::string& type, double amount) { video.OnAdRewarded.Raise(video, AdReward{type, amount}); }
    void CloseVideo() { video.OnAdClosed.Raise(video); }
    void LeaveFromVideo() { video.OnAdLeftApplication.Raise(video); }
};
