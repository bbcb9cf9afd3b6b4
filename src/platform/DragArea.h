#pragma once
// Marks the screen region whose drags go to its object: the object's UIRect, or the whole
// canvas when it has none. The pointer dispatch sends OnBeginDrag, OnDrag and OnEndDrag to
// every component of the object.
#include <memory>

#include "platform/Component.h"

class DragArea : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DragArea>(*this); }
};
