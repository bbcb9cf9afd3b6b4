#pragma once
// The rare gem: only its sphere spins, and it gives ten points and ten gems.
#include <memory>

#include "pieces/Gem.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"

class BlueGem : public Gem {
public:
    static constexpr int kScore = 10;
    static constexpr int kGems = 10;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<BlueGem>(*this); }

    Ref<GameObject> sphere;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};
