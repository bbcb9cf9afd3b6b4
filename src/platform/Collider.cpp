#include "platform/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

WorldBox BoxCollider::Bounds() const {
    const Transform& t = gameObject().transform();
    const Vector3 c = t.TransformPoint(center);
    const Vector3 s = glm::abs(t.lossyScale() * size) * 0.5f;
    return WorldBox{c - s, c + s};
}

Vector3 SphereCollider::WorldCenter() const { return gameObject().transform().TransformPoint(center); }

float SphereCollider::WorldRadius() const {
    const Vector3 s = glm::abs(gameObject().transform().lossyScale());
    return radius * std::max({s.x, s.y, s.z});
}

namespace {
// Touching surfaces do not count as an overlap.
bool BoxBox(const WorldBox& a, const WorldBox& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max[i] <= b.min[i] || b.max[i] <= a.min[i]) return false;
    return true;
}

bool SphereSphere(Vector3 ca, float ra, Vector3 cb, float rb) {
    const Vector3 d = ca - cb;
    const float r = ra + rb;
    return glm::dot(d, d) < r * r;
}

bool BoxSphere(const WorldBox& box, Vector3 c, float r) {
    const Vector3 closest = glm::clamp(c, box.min, box.max);
    const Vector3 d = c - closest;
    return glm::dot(d, d) < r * r;
}
}  // namespace

namespace Overlap {
bool Test(const Collider& a, const Collider& b) {
    const auto* boxA = dynamic_cast<const BoxCollider*>(&a);
    const auto* boxB = dynamic_cast<const BoxCollider*>(&b);
    const auto* sphA = dynamic_cast<const SphereCollider*>(&a);
    const auto* sphB = dynamic_cast<const SphereCollider*>(&b);
    if (boxA && boxB) return BoxBox(boxA->Bounds(), boxB->Bounds());
    if (sphA && sphB) return SphereSphere(sphA->WorldCenter(), sphA->WorldRadius(), sphB->WorldCenter(), sphB->WorldRadius());
    if (boxA && sphB) return BoxSphere(boxA->Bounds(), sphB->WorldCenter(), sphB->WorldRadius());
    if (sphA && boxB) return BoxSphere(boxB->Bounds(), sphA->WorldCenter(), sphA->WorldRadius());
    return false;
}
}  // namespace Overlap
