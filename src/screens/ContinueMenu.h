#pragma once
// The continue offer: "No moves left", a ten-second count with a tick each second, a button
// that plays a rewarded video, "No thanks" that ends the offer at once and, once the video
// has been watched, a resume button under its own caption. The outcome goes to `oncomplete`:
// true continues the game, false ends it.
#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Types.h"

class Admob;
class RewardBasedVideoAd;
class Text;
struct RewardEvent;

class ContinueMenu : public Component {
public:
    using OnComplete = Event<bool>;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ContinueMenu>(*this); }

    OnComplete oncomplete;
    // Set in the scene.
    Ref<Text> text;
    Ref<GameObject> continueButton;
    Ref<GameObject> resumeButton;
    Ref<GameObject> noThanksButton;
    Ref<Text> title;
    Ref<Text> hint;
    static constexpr const char* kTitle = "No moves left";
    static constexpr const char* kHint = "Watch a short video to continue";
    static constexpr const char* kRewardTitle = "Thanks for watching!";
    static constexpr const char* kRewardHint = "RESUME clears your row and column";
    // The panel's world scale at start: where Show's pop-in ends.
    Vector3 scale{1.0f};
    // The offer's countdown, in whole seconds.
    static constexpr int kOfferSeconds = 10;
    int tInt = kOfferSeconds;
    float t = static_cast<float>(kOfferSeconds);
    // The count has run out and failure was reported; never cleared.
    bool load = false;
    // A rewarded video was watched to its reward.
    bool viewed = false;

    void Start() override;
    void Update() override;

    void Show();
    void Hide();
    // Bound to the continue and resume buttons.
    void Continue();
    void Resume();
    // Ends the offer now, as if its count had run out.
    void NoThanks();

    void OnVideoCompleted(Admob& sender, const RewardEvent& rewardEvent);
    void OnVideoClose(RewardBasedVideoAd& sender);
};
