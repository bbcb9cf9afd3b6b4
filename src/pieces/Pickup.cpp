/*
 * Pays out a pickup once and then takes it off the board. Collect filters the contact, adds points
 * to the run's counter and gems to the saved game, and ends in Remove, which starts the burst and
 * the shrink and schedules the destruction.
 */
#include "pieces/Pickup.h"

#include <string>

#include "pieces/LevelManager.h"
#include "pieces/MainCharacter.h"
#include "pieces/ScoreCounter.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/TweenRunner.h"
#include "services/SaveGame.h"

void Pickup::Collect(const Collider& other, int points, int gems, const char* kind) {
    if (collected_) return;
    const GameObject& by = other.gameObject();
    if (!by.CompareTag("Character") && !by.CompareTag("Block")) return;
    collected_ = true;
    MainCharacter::NotePickupCollected(by);

    Engine& game = engine();
    ScoreCounter* counter = score.Get();
    if (counter) counter->SetValue(counter->Value() + points);
    if (gems != 0) SaveGame::SetGem(game, SaveGame::Gem(game) + gems);
    // Read after the points are added: with a level score of 10, going from 8 to 9 sounds and
    // going from 9 to 10 stays silent. Without a counter the score counts as 0.
    const int now = counter ? counter->Value() : 0;
    if (LevelManager::AtLastLevel(game) || !LevelManager::HasCurrentLevel(game) || now < LevelManager::CurrentLevel(game).score)
        if (AudioSource* audio = gameObject().GetComponent<AudioSource>()) audio->Play();
    if (game.Tracing()) game.TraceEvent("collect", {{"kind", kind}, {"by", std::string(by.tag())}, {"score", now}});
    Remove();
}

void Pickup::Remove() {
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(true);
    Tween::ScaleTo(gameObject(), Vector3(0.0f), TweenOptions{.duration = kShrinkTime});
    // The delay is longer than the shrink (0.5 s against 0.25 s), so the tween can finish before
    // its object goes.
    engine().Destroy(gameObject(), kRemoveDelay);
}
