#include "pieces/Item.h"

#include "platform/Engine.h"
#include "platform/MathUtil.h"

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

void Item::OnTriggerEnter(Collider& other) { Collect(other, kScore, 0, "item"); }
