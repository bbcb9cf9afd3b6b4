#pragma once
// Draws its object's transform as one of the built-in meshes.
#include <memory>

#include "platform/Component.h"
#include "platform/Material.h"

class MeshRenderer : public Component {
public:
    enum class Mesh { Cube, Sphere, Quad, Diamond, Cylinder };

    MeshRenderer() = default;
    explicit MeshRenderer(Mesh shape, std::shared_ptr<Material> shared = nullptr)
        : mesh(shape), sharedMaterial(std::move(shared)) {}
    // A copy shares the original's shared material and has no private material of its own,
    // whatever the original changed on its instance.
    MeshRenderer(const MeshRenderer& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }

    Mesh mesh = Mesh::Cube;
    bool enabled = true;
    // A soft round shadow on the ground under the object (world units; radius 0: none), for
    // things that float or stand, so they read as sitting on the cell below them.
    float shadowRadius = 0.0f;
    float shadowGroundY = 0.0f;
    // Changing this material changes every renderer that shares it.
    std::shared_ptr<Material> sharedMaterial;

    // Replaces the shared material and drops this renderer's private copy.
    void SetSharedMaterial(std::shared_ptr<Material> shared);
    // This renderer's private material: made on first use as a copy of the shared one
    // (a default material when there is none), then the same one until the shared
    // material is replaced.
    Material& material();
    bool HasInstance() const { return CurrentInstance() != nullptr; }
    // What the renderer draws with: the private copy if there is one, else the shared
    // material; null when there is neither.
    const Material* DrawMaterial() const;

private:
    const Material* CurrentInstance() const;

    std::unique_ptr<Material> instance_;
    // The shared material the instance was copied from. Held (not just its address) so that
    // a new material can never reuse the address and pass for the old one.
    std::shared_ptr<Material> instanceSource_;
};
