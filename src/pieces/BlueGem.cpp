/*
 * Hands the sphere to StartSpin, which also hides the burst; without a sphere, Start hides it.
 */
#include "pieces/BlueGem.h"

void BlueGem::Start() {
    if (GameObject* s = sphere.Get()) {
        StartSpin(*s);
    } else if (ParticleSystem* ps = particle.Get()) {
        ps->gameObject().SetActive(false);
    }
}

void BlueGem::OnTriggerEnter(Collider& other) { Collect(other, kScore, kGems, "bluegem"); }
