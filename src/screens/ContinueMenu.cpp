#include "screens/ContinueMenu.h"

#include <string>

#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/Text.h"
#include "platform/TweenRunner.h"
#include "services/Admob.h"
#include "services/SFX.h"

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
    gameObject().SetActive(true);
    if (GameObject* button = continueButton.Get()) button->SetActive(true);
    if (GameObject* button = resumeButton.Get()) button->SetActive(false);
    transform().SetLocalScale(Vector3(0.0f));
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = 0.5f});
}

void ContinueMenu::Hide() { gameObject().SetActive(false); }

void ContinueMenu::Update() {
    if (viewed || load) return;
    t -= engine().time().deltaTime();
    if (t < static_cast<float>(tInt)) {
        --tInt;
        if (SFX* sfx = SFX::Instance(engine())) sfx->Alert();
    }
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
    if (!rewardEvent.IsRewarded) return;
    viewed = true;
    if (Text* label = text.Get()) label->enabled = false;
    if (GameObject* button = continueButton.Get()) button->SetActive(false);
    if (GameObject* button = resumeButton.Get()) button->SetActive(true);
}

void ContinueMenu::OnVideoClose(RewardBasedVideoAd& /*sender*/) {
    engine().time().SetTimeScale(1.0f);
}

void ContinueMenu::Resume() {
    engine().time().SetTimeScale(1.0f);
    oncomplete.Raise(true);
}
