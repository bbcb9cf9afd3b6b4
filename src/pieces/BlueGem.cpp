#include "pieces/BlueGem.h"

void BlueGem::Start() {
    if (GameObject* s = sphere.Get()) {
        StartSpin(*s);
    } else if (ParticleSystem* ps = particle.Get()) {
        ps->gameObject().SetActive(false);
    }
}
