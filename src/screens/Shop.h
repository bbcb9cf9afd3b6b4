#pragma once
// The shop's place on the menu. It has no behaviour of its own: the component only marks where
// the shop sits.
#include <memory>

#include "platform/Component.h"

class Shop : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Shop>(*this); }
};
