#pragma once
// Position, rotation and scale of a scene object, local to its parent.
// Euler angles are in degrees, applied about z, then x, then y.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/PoolAllocator.h"
#include "platform/Types.h"

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const { return parent_; }
    const PoolVector<Transform*>& children() const { return children_; }
    // Keeps the world pose unless `keepWorld` is false.
    void SetParent(Transform* parent, bool keepWorld = true);

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    glm::quat localRotation() const { return localRotation_; }
    void SetLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
    Vector3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = QuatFromEuler(degrees); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    glm::quat rotation() const;
    void SetRotation(glm::quat world);
    Vector3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(QuatFromEuler(degrees)); }
    // Scale in world space: the product of the scales up the parent chain.
    Vector3 lossyScale() const;

    glm::mat4 localToWorld() const;
    Vector3 TransformPoint(Vector3 local) const;

    static glm::quat QuatFromEuler(Vector3 degrees);
    // Angles in [0, 360).
    static Vector3 EulerFromQuat(glm::quat q);

private:
    friend class GameObject;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    PoolVector<Transform*> children_;
    Vector3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale_{1.0f};
};
