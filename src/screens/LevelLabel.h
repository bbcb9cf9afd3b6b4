#pragma once
// "LEVEL n" in the HUD, one-based, following the level as it goes up.
#include <memory>

#include "platform/Component.h"

class LevelLabel : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LevelLabel>(*this); }

    void Update() override;

private:
    int shown_ = -1;
};
