#include "pieces/Item.h"

#include <string>

#include "pieces/LevelManager.h"
#include "pieces/ScoreCounter.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/TweenRunner.h"

void Item::Start() {
    const Vector3 p = transform().position();
    posUp = p + Vector3(0.0f, distance, 0.0f);
    posDown = p + Vector3(0.0f, -distance, 0.0f);
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(false);
}

void Item::Update() {
    // Follows the game clock, not the item's age, so all items bob in step.
    const float k = Mathf::PingPong(engine().time().time() * speed, 1.0f);
    transform().SetPosition(Mathf::Lerp(posDown, posUp, k));
}

void Item::OnTriggerEnter(Collider& other) {
    if (collected_) return;
    const GameObject& by = other.gameObject();
    if (!by.CompareTag("Character") && !by.CompareTag("Block")) return;
    collected_ = true;

    ScoreCounter* counter = score.Get();
    if (counter) counter->SetValue(counter->Value() + kScore);
    const int now = counter ? counter->Value() : 0;
    // A pickup that reaches the next level stays quiet: the level-up is heard instead.
    Engine& game = engine();
    if (LevelManager::AtLastLevel(game) || !LevelManager::HasCurrentLevel(game) || now < LevelManager::CurrentLevel(game).score)
        if (AudioSource* audio = gameObject().GetComponent<AudioSource>()) audio->Play();
    if (engine().Tracing())
        engine().TraceEvent("collect", {{"kind", "item"}, {"by", std::string(by.tag())}, {"score", now}});
    Remove();
}

void Item::Remove() {
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(true);
    Tween::ScaleTo(gameObject(), Vector3(0.0f), TweenOptions{.duration = kShrinkTime});
    engine().Destroy(gameObject(), kRemoveDelay);
}
