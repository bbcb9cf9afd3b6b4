#include "pieces/Gem.h"

#include "platform/GameObject.h"
#include "platform/TweenRunner.h"

void Gem::StartSpin(GameObject& spinner) {
    // Restarting from the same orientation each turn keeps the spin seamless.
    Tween::RotateBy(spinner, Vector3(0.0f, 360.0f, 0.0f),
                    TweenOptions{.duration = kTurnTime, .ease = Ease::Linear, .loop = LoopType::Restart});
    if (ParticleSystem* ps = particle.Get()) ps->gameObject().SetActive(false);
}

void Gem::Start() { StartSpin(gameObject()); }

void Gem::OnTriggerEnter(Collider& other) { Collect(other, kScore, 0, "gem"); }
