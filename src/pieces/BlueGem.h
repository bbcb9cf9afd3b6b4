#pragma once
// The rare gem: only its sphere spins.
#include <memory>

#include "pieces/Gem.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"

class BlueGem : public Gem {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<BlueGem>(*this); }

    Ref<GameObject> sphere;

    void Start() override;
};
