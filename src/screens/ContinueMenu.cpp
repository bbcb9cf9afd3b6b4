/*
 * Runs a timed offer and reports its outcome through oncomplete. Show resets the texts, buttons
 * and count, and Update counts down until the time runs out or viewed or load stops it. Continue
 * freezes game time and starts the video, whose two events come back here: the reward switches the
 * panel over to its resume button, and the close lets time run again. Raising the outcome does not
 * hide the panel; that takes a call to Hide.
 */
#include "screens/ContinueMenu.h"

#include <string>

#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/Text.h"
#include "platform/TweenRunner.h"
#include "services/Admob.h"
#include "platform/Button.h"
#include "screens/Panel.h"
#include "services/SFX.h"

namespace {
void Say(Ref<Text>& text, const char* words) {
    if (Text* t = text.Get()) t->SetText(words);
}

Ref<Button> ButtonOf(const Ref<GameObject>& object) {
    const GameObject* o = object.Get();
    return Ref<Button>(o ? o->GetComponent<Button>() : nullptr);
}
}  // namespace

void ContinueMenu::Start() {
    scale = transform().lossyScale();
    if (Admob* admob = Admob::Instance(engine())) {
        Bind(admob->OnVideoCompleted, &ContinueMenu::OnVideoCompleted);
        Bind(admob->OnVideoClose, &ContinueMenu::OnVideoClose);
    }
}

void ContinueMenu::Show() {
    viewed = false;
    tInt = kOfferSeconds;
    t = static_cast<float>(kOfferSeconds);
    if (Text* label = text.Get()) label->enabled = true;
    Say(title, kTitle);
    Say(hint, kHint);
    if (GameObject* button = continueButton.Get()) button->SetActive(true);
    if (GameObject* button = noThanksButton.Get()) button->SetActive(true);
    if (GameObject* button = resumeButton.Get()) button->SetActive(false);
    if (Panel* panel = gameObject().GetComponent<Panel>()) {
        panel->firstFocus = ButtonOf(continueButton);
        panel->Open();
    } else {
        gameObject().SetActive(true);
    }
    // Starts from nothing so that the tween has the whole way to grow, up to the size taken in
    // Start.
    transform().SetLocalScale(Vector3(0.0f));
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = 0.5f});
}

void ContinueMenu::Hide() {
    if (Panel* panel = gameObject().GetComponent<Panel>())
        panel->Close();
    else
        gameObject().SetActive(false);
}

void ContinueMenu::NoThanks() {
    // Once a reward is earned or an outcome of false is reported, a further press must not raise
    // it again.
    if (viewed || load) return;
    load = true;
    oncomplete.Raise(false);
}

void ContinueMenu::Update() {
    if (viewed || load) return;
    t -= engine().time().deltaTime();
    // tInt is the next whole second to cross. From 10, a first frame of 0.02 s gives t = 9.98,
    // which is below 10, so it ticks and tInt becomes 9; the next tick comes below 9.
    if (t < static_cast<float>(tInt)) {
        --tInt;
        if (SFX* sfx = SFX::Instance(engine())) sfx->Alert();
    }
    // Rounded to the nearest second, so 9.6 shows 10 and 9.4 shows 9: the figure changes at the
    // half seconds, the tick sounds at the whole ones.
    if (Text* label = text.Get()) label->SetText(std::to_string(Mathf::RoundToInt(t)));
    if (t <= 0.0f) {
        load = true;
        oncomplete.Raise(false);
    }
}

void ContinueMenu::Continue() {
    Admob* admob = Admob::Instance(engine());
    if (admob == nullptr || !admob->IsVideoLoaded()) return;
    engine().time().SetTimeScale(0.0f);
    admob->ShowVideo();
}

void ContinueMenu::OnVideoCompleted(Admob& /*sender*/, const RewardEvent& rewardEvent) {
    // A video that ends without a reward leaves the offer and its count as they were.
    if (!rewardEvent.IsRewarded) return;
    viewed = true;
    if (Text* label = text.Get()) label->enabled = false;
    Say(title, kRewardTitle);
    Say(hint, kRewardHint);
    if (GameObject* button = continueButton.Get()) button->SetActive(false);
    if (GameObject* button = noThanksButton.Get()) button->SetActive(false);
    if (GameObject* button = resumeButton.Get()) button->SetActive(true);
    if (Panel* panel = gameObject().GetComponent<Panel>()) {
        panel->firstFocus = ButtonOf(resumeButton);
        // The continue button has just been switched off, so the focus moves on to resume, but
        // only while this panel is open, so as not to take it from another screen.
        if (panel->IsOpen()) Panel::Focus(engine()) = panel->firstFocus;
    }
}

void ContinueMenu::OnVideoClose(RewardBasedVideoAd& /*sender*/) {
    engine().time().SetTimeScale(1.0f);
}

void ContinueMenu::Resume() {
    engine().time().SetTimeScale(1.0f);
    oncomplete.Raise(true);
}
