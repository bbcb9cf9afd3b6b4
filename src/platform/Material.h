#pragma once
// What a mesh is drawn with. Shared between renderers through std::shared_ptr; a renderer
// that needs its own look takes a private copy (MeshRenderer::material()).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PoolAllocator.h"
#include "platform/TextureImage.h"
#include "platform/Types.h"

class Material : public PooledObject {
public:
    // A hint to the renderer for how light plays on the surface.
    enum class Surface { Plastic, Stone, Gem, Skin };

    Material() = default;
    explicit Material(std::string materialName, Color baseColor = Color::White())
        : name(materialName.begin(), materialName.end()), color(baseColor) {}

    PoolString name;  // a renderer's own copy is renamed when made, mid-game
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Surface surface = Surface::Plastic;
    std::shared_ptr<const TextureImage> texture;  // painted over the base colour; none for a plain look

    // Named colour properties ("_EmissionColor", ...). "_Color" is the base `color`.
    void SetColor(std::string_view property, Color c);
    Color GetColor(std::string_view property, Color fallback = {0.0f, 0.0f, 0.0f, 1.0f}) const;
    bool HasColor(std::string_view property) const;
    // Every named colour set so far (without "_Color"), in the order first set.
    const PoolVector<std::pair<std::string, Color>>& Colors() const { return colors_; }

private:
    // A handful of entries at most: a linear search beats a map here.
    PoolVector<std::pair<std::string, Color>> colors_;
};
