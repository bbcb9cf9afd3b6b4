#pragma once
// One movable cube on the board: pops in when created, wears the current level's material,
// blinks and swaps material at every level-up, and flashes, bursts and disappears when it
// explodes. It holds no board logic; the controller references live blocks.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/Material.h"
#include "platform/PoolAllocator.h"
#include "platform/ParticleSystem.h"
#include "platform/Routine.h"
#include "platform/Types.h"

class Block : public Component {
public:
    static constexpr float appearTime = 0.125f;  // seconds of the pop-in
    static constexpr float blindSpeed = 5.0f;    // blink units per second; one blink is 2 units
    static constexpr float blindCount = 2.0f;    // full blinks of the explosion

    Block() = default;
    // A copy keeps the settings, not the level-up subscription of the original.
    Block(const Block& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Block>(*this); }

    // In the pool: every spawned block copies both lists.
    PoolVector<Ref<ParticleSystem>> particles;
    PoolVector<std::shared_ptr<Material>> mats;  // level index i wears mats[i mod size]
    Ref<Light> light;
    float maxScale = 0.9f;
    bool isDynamic = true;  // follows level-ups

    void Start() override;
    // The scene calls this after editing a template's fields: shows the template at rest size.
    virtual void OnValidate();

    // Grows the block from the zero scale of its start step; called right after it is made.
    virtual void OnAppear();
    // Starts ExplodeAndDestroy on the block itself.
    void Explode();
    Routine ExplodeAndDestroy();
    // Handler of LevelUp::onLevelUp (kept in LevelManager); the level value is not needed.
    void OnLevelUp(int level);
    Routine LevelUpAnim();

    bool IsSubscribedToLevelUps() const { return BindingCount() > 0; }

protected:
    MeshRenderer* Renderer() const;

private:
    // The material a blink drives: the renderer's own instance of the material it wore when
    // taken. Once the renderer wears another material the instance is gone, and writes stop.
    struct DrivenMaterial {
        Ref<MeshRenderer> renderer;
        std::shared_ptr<Material> source;
        void Take(MeshRenderer* r);
        void SetEmission(Color c) const;
    };
    void SetBlink(const DrivenMaterial& driven, Color c) const;
    void WearLevelMaterial();

};
