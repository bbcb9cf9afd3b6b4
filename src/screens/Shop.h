#pragma once
// The shop's place on the menu. It has no behaviour of its own: its steps do nothing.
#include <memory>

#include "platform/Component.h"

class Shop : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Shop>(*this); }

    void Start() override;
    void Update() override;
};
