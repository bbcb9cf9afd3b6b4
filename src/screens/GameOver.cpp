/*
 * Chains the end-of-game caption to the return to the menu: a quarter-second wait, a half-second
 * tween, two seconds on display, then ToMainMenu. Start has to run before CrtShow, because it
 * takes the label, the sound source and the resting scale.
 */
#include "screens/GameOver.h"

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "platform/TweenRunner.h"
#include "screens/PlayScene.h"
#include "services/PlayerSettings.h"

void GameOver::Start() {
    audio = Ref<AudioSource>(gameObject().GetComponent<AudioSource>());
    text = Ref<Text>(gameObject().GetComponent<Text>());
    if (Text* label = text.Get()) label->enabled = false;
    scale = transform().localScale();
}

void GameOver::Show() { StartRoutine(CrtShow(), "CrtShow"); }

Routine GameOver::CrtShow() {
    co_await WaitForSeconds{0.25f};
    if (Text* label = text.Get()) label->enabled = true;
    // Reduced motion: the caption grows in from near its size instead of slamming in.
    transform().SetLocalScale(scale * (PlayerSettings::Of(engine()).reducedMotion() ? 2.0f : 10.0f));
    // Both cases shrink: with a resting scale of 1 the caption starts at 10, or at 2 with reduced
    // motion. The tween's completion starts the last part.
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = 0.5f, .onComplete = Call(this, &GameOver::OneDone)});
    if (AudioSource* source = audio.Get()) source->Play();
}

void GameOver::OneDone() { StartRoutine(WaitAndHide()); }

Routine GameOver::WaitAndHide() {
    co_await WaitForSeconds{2.0f};
    if (Text* label = text.Get()) label->enabled = false;
    if (PlayScene* scene = playScene.Get()) scene->ToMainMenu();
}
