#include "board/LevelUp.h"

#include "pieces/ScoreCounter.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "services/PlayerSettings.h"
#include "platform/TweenRunner.h"

void LevelUp::Start() {
    audio = Ref<AudioSource>(gameObject().GetComponent<AudioSource>());
    text = Ref<Text>(gameObject().GetComponent<Text>());
    if (Text* t = text.Get()) t->enabled = false;
    scale = transform().localScale();
}

void LevelUp::Update() {
    const ScoreCounter* watched = score.Get();
    Engine& game = engine();
    if (!watched || !LevelManager::HasCurrentLevel(game) || LevelManager::AtLastLevel(game)) return;
    if (watched->Value() < LevelManager::CurrentLevel(game).score) return;

    isRun(game) = true;
    if (Text* t = text.Get()) t->enabled = true;
    // Reduced motion: a smaller zoom over the same time, so the game's timing stays the same.
    transform().SetLocalScale(scale * (PlayerSettings::Of(game).reducedMotion() ? kReducedGrowth : kGrowth));
    // A second level-up while the first still shrinks starts the announcement over; the
    // request alone would be dropped as equal to the running one.
    engine().tweens().StopAll(gameObject());
    Tween::ScaleTo(gameObject(), scale, TweenOptions{.duration = kShrinkTime, .onComplete = Call(this, &LevelUp::OneDone)});
    if (AudioSource* a = audio.Get()) a->Play();
    // One row per frame: a score past two thresholds levels up twice, in consecutive frames.
    LevelManager::SetCurrentLevelIndex(game, LevelManager::CurrentLevelIndex(game) + 1);
    const int level = LevelManager::CurrentLevelIndex(game);
    if (game.Tracing()) game.TraceEvent("levelup", {{"level", level}});
    onLevelUp(game).Raise(level);
}

void LevelUp::OneDone() {
    if (Text* t = text.Get()) t->enabled = false;
    isRun(engine()) = false;
}

bool& LevelUp::isRun(Engine& engine) { return engine.State<Running>().isRun; }
