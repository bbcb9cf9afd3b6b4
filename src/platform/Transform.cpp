/*
 * Keeps only the local pose and works out the world pose anew on each call by recursing up the
 * parent chain until a transform has no parent. World setters go the other way: they undo the
 * parent's transform and store the local value that remains. Since no world value is cached,
 * moving a parent moves its children without any notification.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace {
// fmod keeps the sign, so -90 stays -90 and becomes 270 here.
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // Keep 360 - tiny from printing as 360.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    // The world pose must be read before the links change; afterwards these calls would go through
    // the new parent.
    const Vector3 worldPos = position();
    const glm::quat worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 2 under a parent of scale 4 gives local scale 0.5. A parent axis of zero
        // gives 0 instead of a division by zero.
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.0f);
        localScale_ = Vector3(ps.x != 0.0f ? worldScale.x / ps.x : 0.0f, ps.y != 0.0f ? worldScale.y / ps.y : 0.0f,
                              ps.z != 0.0f ? worldScale.z / ps.z : 0.0f);
    }
}

glm::mat4 Transform::localToWorld() const {
    // The rightmost factor acts first: scale, then rotate, then move.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return Vector3(localToWorld() * glm::vec4(local, 1.0f));
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    localPosition_ = Vector3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.0f));
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(glm::quat world) {
    world = glm::normalize(world);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::quat Transform::QuatFromEuler(Vector3 d) {
    const Vector3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    // EulerFromQuat relies on this exact product order, so change both together.
    return glm::normalize(qy * qx * qz);
}

Vector3 Transform::EulerFromQuat(glm::quat q) {
    // R = Ry * Rx * Rz; m[col][row] in glm.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1], m00 = m[0][0],
                m20 = m[0][2];
    // Rounding can push the sine just past 1, where asin returns NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Near x = ±90 the y and z turns share one axis, so z is set to 0 and y takes the whole
        // turn: (90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m20, m00);
        z = 0.0f;
    }
    auto clean = [](float deg) {
        float w = Wrap360(deg);
        // Snap values within float noise of a whole degree (e.g. 89.99999 from 90).
        const float r = std::round(w);
        // Wrapped again because 359.99999 rounds to 360, which must become 0.
        if (std::fabs(w - r) < 1e-4f) w = Wrap360(r);
        return w;
    };
    return Vector3(clean(glm::degrees(x)), clean(glm::degrees(y)), clean(glm::degrees(z)));
}
