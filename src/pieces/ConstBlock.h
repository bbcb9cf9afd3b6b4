#pragma once
// A fixed obstacle: never pushed, cleared like any block, never follows level-ups.
// Its appear tween keeps a normal block's footprint and grows to a height of its own.
#include <memory>

#include "pieces/Block.h"

class ConstBlock : public Block {
public:
    static constexpr float kFootprint = 0.9f;  // a normal block's resting width
    static constexpr float kHeight = 0.5f;     // maxScale from the start step on

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ConstBlock>(*this); }

    void Start() override;
    void OnAppear() override;
};
