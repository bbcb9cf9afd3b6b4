#pragma once
// Trigger volumes. Overlaps are tested in world space: boxes as axis-aligned boxes
// scaled by the object's world scale, spheres scaled by its largest axis.
#include <memory>

#include "platform/Component.h"
#include "platform/Types.h"

struct WorldBox {
    Vector3 min{0.0f}, max{0.0f};
};

class Collider : public Component {
public:
    bool isTrigger = true;
    bool enabled = true;
};

class BoxCollider : public Collider {
public:
    Vector3 center{0.0f};
    Vector3 size{1.0f};
    WorldBox Bounds() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider>(*this); }
};

class SphereCollider : public Collider {
public:
    Vector3 center{0.0f};
    float radius = 0.5f;
    Vector3 WorldCenter() const;
    float WorldRadius() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SphereCollider>(*this); }
};

// A collider's volume in world space, worked out once per step.
struct WorldShape {
    bool sphere = false;
    WorldBox box;        // boxes; for spheres, the sphere's bounding box
    Vector3 center{0.0f};
    float radius = 0.0f;
};

namespace Overlap {
WorldShape ShapeOf(const Collider& c);
bool Test(const WorldShape& a, const WorldShape& b);
bool Test(const Collider& a, const Collider& b);
}  // namespace Overlap
