/*
 * Decides which material a renderer draws with. A private copy counts only while the shared
 * material it was taken from is still the current one; CurrentInstance() makes that test for both
 * material() and DrawMaterial(), so a stale copy is ignored at once.
 */
#include "platform/MeshRenderer.h"

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      mesh(other.mesh),
      enabled(other.enabled),
      shadowRadius(other.shadowRadius),
      shadowGroundY(other.shadowGroundY),
      sharedMaterial(other.sharedMaterial) {}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> shared) {
    sharedMaterial = std::move(shared);
    instance_.reset();
    instanceSource_.reset();
}

const Material* MeshRenderer::CurrentInstance() const {
    // `sharedMaterial` is public: a direct assignment replaces the shared material too.
    if (!instance_ || instanceSource_ != sharedMaterial) return nullptr;
    return instance_.get();
}

Material& MeshRenderer::material() {
    if (!CurrentInstance()) {
        instance_ = sharedMaterial ? std::make_unique<Material>(*sharedMaterial) : std::make_unique<Material>();
        if (!sharedMaterial) instance_->name = "Default";
        instance_->name += " (Instance)";
        // Recorded even when null: two nulls compare equal, so a default instance is also found
        // again on later calls.
        instanceSource_ = sharedMaterial;
    }
    return *instance_;
}

const Material* MeshRenderer::DrawMaterial() const {
    if (const Material* own = CurrentInstance()) return own;
    return sharedMaterial.get();
}
