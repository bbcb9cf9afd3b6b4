#pragma once
// The continue offer: a ten-second count with a tick each second, a button that plays a
// rewarded video and, once it has been watched, a resume button. The outcome goes to
// `oncomplete`: true continues the game, false ends it.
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

    void OnVideoCompleted(Admob& sender, const RewardEvent& rewardEvent);
    void OnVideoClose(RewardBasedVideoAd& sender);
};
