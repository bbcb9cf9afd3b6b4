#pragma once
// Shows the gem count of this run through the same running counter as the score.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"

class Text;

class GemUI : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GemUI>(*this); }

    // Set in the scene: the label that shows the count.
    Ref<Text> text;
    // The count currently shown; runs up from 0 every time the scene starts.
    int gem = 0;

    void Start() override;
    void Update() override;
};
