/*
 * Works out colliders' volumes in world space and tests pairs of them for overlap. ShapeOf turns a
 * collider into a WorldShape, and Test compares two shapes, by bounding box first and by distance
 * when a sphere is involved. A shape is a snapshot: once its object moves, it must be made again.
 */
#include "platform/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

WorldBox BoxCollider::Bounds() const {
    const Transform& t = gameObject().transform();
    const Vector3 c = t.TransformPoint(center);
    // Half the extent on each axis: size 2 at scale -3 gives 3. Without the absolute value a
    // mirrored object would get its min above its max.
    const Vector3 s = glm::abs(t.lossyScale() * size) * 0.5f;
    return WorldBox{c - s, c + s};
}

Vector3 SphereCollider::WorldCenter() const { return gameObject().transform().TransformPoint(center); }

float SphereCollider::WorldRadius() const {
    const Vector3 s = glm::abs(gameObject().transform().lossyScale());
    // Scale (1, -3, 2) turns a radius of 0.5 into 1.5.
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
    // Squared lengths save the square root. Two spheres of radius 1 at distance 2 only touch: 4 <
    // 4 is false.
    return glm::dot(d, d) < r * r;
}

bool BoxSphere(const WorldBox& box, Vector3 c, float r) {
    // The point of the box nearest to the sphere's centre. A centre inside the box is its own
    // nearest point, so the distance is 0.
    const Vector3 closest = glm::clamp(c, box.min, box.max);
    const Vector3 d = c - closest;
    return glm::dot(d, d) < r * r;
}
}  // namespace

namespace Overlap {
WorldShape ShapeOf(const Collider& c) {
    WorldShape s;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        s.box = box->Bounds();
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        s.sphere = true;
        s.center = sphere->WorldCenter();
        s.radius = sphere->WorldRadius();
        s.box = WorldBox{s.center - Vector3(s.radius), s.center + Vector3(s.radius)};
    }
    return s;
}

bool Test(const WorldShape& a, const WorldShape& b) {
    if (!BoxBox(a.box, b.box)) return false;  // bounding boxes first: cheap and usually decisive
    if (a.sphere && b.sphere) return SphereSphere(a.center, a.radius, b.center, b.radius);
    if (!a.sphere && b.sphere) return BoxSphere(a.box, b.center, b.radius);
    if (a.sphere && !b.sphere) return BoxSphere(b.box, a.center, a.radius);
    // Two boxes: the bounding-box test above was already exact.
    return true;
}

bool Test(const Collider& a, const Collider& b) { return Test(ShapeOf(a), ShapeOf(b)); }
}  // namespace Overlap
