/*
 * Plays the part of an ad network without one: a load is a callback posted half a second ahead,
 * and showing builds UI objects in the attached engine. Banners own their strip, while
 * interstitials and the video share a single card slot, card_, through OpenCard and RemoveCard.
 * The card reports back through onClose and onWatched; the ad then changes state, frees the slot
 * and posts its public events. Posted callbacks hold weak pointers, so an ad released meanwhile is
 * neither kept alive nor touched. Without an engine from Attach nothing can be shown.
 */
#include "devices/local/HouseAds.h"

#include "devices/local/HouseAdsCard.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/PoolAllocator.h"
#include "platform/Text.h"
#include "platform/UIRect.h"

// ---- banner -------------------------------------------------------------------------------

class HouseAds::Banner : public BannerView, public std::enable_shared_from_this<Banner> {
public:
    // Must be owned by a shared_ptr, as CreateBanner arranges, or weak_from_this in LoadAd gives
    // an empty pointer and the load never completes.
    Banner(HouseAds& client, AdPosition position) : client_(client), position_(position) {}

    void LoadAd(const AdRequest& /*request*/) override {
        if (destroyed_ || loading_ || loaded_) return;
        loading_ = true;
        client_.Post(
            [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->Loaded();
            },
            client_.Now() + kLoadSeconds);
    }
    void Show() override {
        // Remembered even before the ad has loaded; Loaded then calls Refresh, which brings the
        // strip up.
        shown_ = true;
        Refresh();
    }
    void Hide() override {
        shown_ = false;
        Refresh();
    }
    void Destroy() override {
        // Set before anything else so that a load still pending stops in Loaded instead of
        // building a new strip.
        destroyed_ = true;
        if (GameObject* strip = strip_.Get())
            if (Engine* engine = client_.engine_) engine->DestroyImmediate(*strip);
    }

private:
    void Loaded() {
        loading_ = false;
        if (destroyed_) return;
        loaded_ = true;
        Refresh();
    }

    void Refresh() {
        const bool visible = loaded_ && shown_ && !destroyed_;
        // Built the first time it is really visible; later hides and shows just switch it. If no
        // engine is attached, strip_ stays empty and the next Refresh tries again.
        if (visible && !strip_) Build();
        if (GameObject* strip = strip_.Get()) strip->SetActive(visible);
    }

    void Build() {
        Engine* engine = client_.engine_;
        if (!engine) return;
        // Canvas y points up and positions are centres, so the bottom strip sits at 100 / 2 = 50,
        // and the top one at 50 below the upper edge.
        const float y = position_ == AdPosition::Bottom ? kBannerHeight / 2.0f : UIRect::kHeight - kBannerHeight / 2.0f;
        GameObject& strip = engine->CreateObject("HouseAds Banner");
        strip.transform().SetPosition(Vector3(UIRect::kWidth / 2.0f, y, 0.0f));
        strip.AddComponent<UIRect>(Vector2(UIRect::kWidth, kBannerHeight), kBannerOrder);
        // Opaque, as a banner is (and an opaque strip costs a software renderer a fraction).
        strip.AddComponent<Image>(Color{0.09f, 0.11f, 0.17f, 1.0f});
        engine->DontDestroyOnLoad(strip);

        GameObject& badge = engine->CreateObject("HouseAds Badge", &strip);
        // A child's position is given on the canvas, not relative to the strip, so it starts from
        // the strip's y: 50 + 22 = 72 at the bottom.
        badge.transform().SetPosition(Vector3(44.0f, y + 22.0f, 0.0f));
        badge.AddComponent<UIRect>(Vector2(52.0f, 30.0f), kBannerOrder + 1);
        Image& badgeFace = badge.AddComponent<Image>(Color{0.98f, 0.80f, 0.25f, 1.0f}, "panel");
        badgeFace.cornerRadius = 6.0f;
        Text& badgeText = badge.AddComponent<Text>("Ad", 22.0f);
        badgeText.color = Color{0.1f, 0.1f, 0.1f, 1.0f};
        badgeText.outlineWidth = 0.0f;  // dark on its own bright badge
        badgeText.SetBold(true);

        GameObject& line = engine->CreateObject("HouseAds Line", &strip);
        line.transform().SetPosition(Vector3(UIRect::kWidth / 2.0f + 20.0f, y, 0.0f));
        line.AddComponent<UIRect>(Vector2(600.0f, kBannerHeight), kBannerOrder + 1);
        Text& text = line.AddComponent<Text>("SHUNT DAILY  \xC2\xB7  one board a day, soon", 28.0f);
        text.color = Color{0.86f, 0.89f, 0.97f, 1.0f};
        strip_ = Ref<GameObject>(&strip);
    }

    HouseAds& client_;
    AdPosition position_;
    Ref<GameObject> strip_;
    bool loading_ = false;
    bool loaded_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
};

// ---- interstitial -------------------------------------------------------------------------

class HouseAds::Interstitial : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    explicit Interstitial(HouseAds& client) : client_(client) {}

    void LoadAd(const AdRequest& /*request*/) override {
        // A second load is ignored even after the ad was shown; the game creates a new object for
        // the next one.
        if (state_ != State::New) return;  // one object, one ad
        state_ = State::Loading;
        client_.Post(
            [weak = weak_from_this()] {
                if (auto self = weak.lock(); self && self->state_ == State::Loading) self->state_ = State::Loaded;
            },
            client_.Now() + kLoadSeconds);
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override {
        // If OpenCard refuses because another card is up or no engine is attached, the state stays
        // Loaded and Show can be tried again.
        if (state_ != State::Loaded) return;
        HouseAdsCard* card =
            client_.OpenCard(static_cast<int>(HouseAdsCard::Kind::Interstitial), kInterstitialCloseAfter, 0.0);
        if (!card) return;
        state_ = State::Showing;
        card_ = Ref<HouseAdsCard>(card);
        cardClosed_ = card->onClose.Bind([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->Closed();
        });
    }
    void Destroy() override {
        // Changed first, so a pending load finds neither Loading nor Showing and cannot revive the
        // ad. Taking the card away here raises no OnAdClosed.
        state_ = State::Destroyed;
        client_.RemoveCard(card_.Get());
    }

private:
    enum class State { New, Loading, Loaded, Showing, Shown, Destroyed };

    void Closed() {
        // Lets one close through; a card removed by Destroy has already left Showing.
        if (state_ != State::Showing) return;
        state_ = State::Shown;
        client_.RemoveCard(card_.Get());
        // Posted because this runs inside the card's own onClose. The state is checked again when
        // the callback runs, since the game may call Destroy in between.
        client_.Post([weak = weak_from_this()] {
            auto self = weak.lock();
            if (self && self->state_ != State::Destroyed) self->OnAdClosed.Raise(*self);
        });
    }

    HouseAds& client_;
    State state_ = State::New;
    Ref<HouseAdsCard> card_;
    Subscription cardClosed_;
};

// ---- rewarded video -----------------------------------------------------------------------

class HouseAds::Video : public RewardBasedVideoAd, public std::enable_shared_from_this<Video> {
public:
    explicit Video(HouseAds& client) : client_(client) {}

    void LoadAd(const AdRequest& /*request*/, std::string_view /*adUnitId*/) override {
        // Without this, a card destroyed without reporting back would leave the state at Showing
        // and block every later load.
        if (state_ == State::Showing && !card_) state_ = State::Idle;  // its card went some other way
        if (state_ != State::Idle) return;  // one video at a time
        state_ = State::Loading;
        client_.Post(
            [weak = weak_from_this()] {
                if (auto self = weak.lock(); self && self->state_ == State::Loading) self->state_ = State::Loaded;
            },
            client_.Now() + kLoadSeconds);
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override {
        if (state_ != State::Loaded) return;
        // The length makes the card count towards onWatched; the interstitial passes 0 and has no
        // such end.
        HouseAdsCard* card = client_.OpenCard(static_cast<int>(HouseAdsCard::Kind::Video), 0.0, kVideoSeconds);
        if (!card) return;
        state_ = State::Showing;
        card_ = Ref<HouseAdsCard>(card);
        cardWatched_ = card->onWatched.Bind([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->Finish(true);
        });
        cardClosed_ = card->onClose.Bind([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->Finish(false);
        });
    }

private:
    // There is no final state: the client keeps one Video for its whole life, and it returns to
    // Idle after each showing.
    enum class State { Idle, Loading, Loaded, Showing };

    void Finish(bool rewarded) {
        // Whichever of onWatched and onClose comes first decides the outcome; the other then finds
        // the state changed.
        if (state_ != State::Showing) return;
        // Idle before the events go out, so a handler may ask for the next video straight away.
        state_ = State::Idle;
        client_.RemoveCard(card_.Get());
        // The reward is posted before the close, so a game that resumes on OnAdClosed already
        // knows whether it was earned. Closing early posts the second one alone.
        auto weak = weak_from_this();
        if (rewarded)
            client_.Post([weak] {
                if (auto self = weak.lock())
                    self->OnAdRewarded.Raise(*self, AdReward{std::string(kRewardType), kRewardAmount});
            });
        client_.Post([weak] {
            if (auto self = weak.lock()) self->OnAdClosed.Raise(*self);
        });
    }

    HouseAds& client_;
    State state_ = State::Idle;
    Ref<HouseAdsCard> card_;
    Subscription cardWatched_;
    Subscription cardClosed_;
};

// ---- client -------------------------------------------------------------------------------

HouseAds::HouseAds() : video_(std::make_shared<Video>(*this)) {}

HouseAds::~HouseAds() = default;

// The unit id and size are ignored: the strip has one fixed size, and only the position matters.
std::shared_ptr<BannerView> HouseAds::CreateBanner(std::string_view /*adUnitId*/, AdSize /*size*/,
                                                   AdPosition position) {
    return std::make_shared<Banner>(*this, position);
}

std::shared_ptr<InterstitialAd> HouseAds::CreateInterstitial(std::string_view /*adUnitId*/) {
    // A new one after every show, mid-game: from the pool.
    return std::allocate_shared<Interstitial>(PoolAllocator<Interstitial>(), *this);
}

RewardBasedVideoAd& HouseAds::RewardBasedVideo() { return *video_; }

HouseAdsCard* HouseAds::Card() const {
    GameObject* object = card_.Get();
    return object ? object->GetComponent<HouseAdsCard>() : nullptr;
}

bool HouseAds::IsShowingFullScreenAd() const { return Card() != nullptr; }

// Reads 0 while no engine is attached, which makes a load started then due at 0.5.
double HouseAds::Now() const { return engine_ ? engine_->time().realtimePrecise() : 0.0; }

// The kind travels as an int because the header only forward-declares HouseAdsCard and cannot name
// its nested enum. Returns null when refused.
HouseAdsCard* HouseAds::OpenCard(int kind, double closeAfter, double length) {
    // One full-screen ad at a time, as on a phone.
    if (!engine_ || card_) return nullptr;
    HouseAdsCard& card = HouseAdsCard::Build(*engine_, static_cast<HouseAdsCard::Kind>(kind), closeAfter, length);
    card_ = Ref<GameObject>(&card.gameObject());
    return &card;
}

void HouseAds::RemoveCard(HouseAdsCard* card) {
    if (!card || !engine_) return;
    GameObject& object = card->gameObject();
    // The slot is freed now, though the object lives until the end of the frame, so Card() turns
    // null and another ad can open at once. A card that is no longer the current one leaves the
    // slot alone.
    if (card_.Get() == &object) card_ = nullptr;
    // The card may be mid-update: it goes at the end of the frame.
    engine_->Destroy(object);
}
