#pragma once
// Shows the stored best score once, when its scene starts.
#include <memory>

#include "platform/Component.h"

class BestScore : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<BestScore>(*this); }

    void Start() override;
};
