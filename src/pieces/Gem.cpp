#include "pieces/Gem.h"

#include <string>

#include "pieces/LevelManager.h"
#include "pieces/ScoreCounter.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "services/SaveGame.h"

void Gem::StartSpin(GameObject& spinner) {
    // Restarting from the same orientation each turn keeps the spin seamless.
    Tween::RotateBy(spinner, Vector3(0.0f, 360.0f, 0.0f),
                    TweenOptions{.duration = kTurnTime, .ease = Ease::Linear, .loop = LoopType::Restart});
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(false);
}

void Gem::Start() { StartSpin(gameObject()); }

void Gem::OnTriggerEnter(Collider& other) { Collect(other, kScore, 0, "gem"); }

void Gem::Collect(const Collider& other, int points, int gems, const char* kind) {
    if (collected_) return;
    const GameObject& by = other.gameObject();
    if (!by.CompareTag("Character") && !by.CompareTag("Block")) return;
    collected_ = true;

    ScoreCounter* counter = score.Get();
    if (counter) counter->SetValue(counter->Value() + points);
    if (gems != 0) SaveGame::SetGem(engine(), SaveGame::Gem(engine()) + gems);
    const int now = counter ? counter->Value() : 0;
    // A gem that reaches the next level stays quiet: the level-up is heard instead.
    Engine& game = engine();
    if (LevelManager::AtLastLevel(game) || !LevelManager::HasCurrentLevel(game) || now < LevelManager::CurrentLevel(game).score)
        if (AudioSource* audio = gameObject().GetComponent<AudioSource>()) audio->Play();
    if (engine().Tracing())
        engine().TraceEvent("collect", {{"kind", kind}, {"by", std::string(by.tag())}, {"score", now}});
    Remove();
}

void Gem::Remove() {
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(true);
    Tween::ScaleTo(gameObject(), Vector3(0.0f), TweenOptions{.duration = kShrinkTime});
    engine().Destroy(gameObject(), kRemoveDelay);
}
