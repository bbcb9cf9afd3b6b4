#pragma once
// The player's piece: the cell it stands on, whether it collected a pickup during the current
// move (its own sound replaces the move sound), and its head, which the tutorial animates directly.
#include <cstdint>
#include <memory>

#include "input/SwipeDirection.h"
#include "pieces/MainCharacterHead.h"
#include "platform/Component.h"
#include "platform/Handle.h"

class GameObject;

class MainCharacter : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MainCharacter>(*this); }

    Ref<MainCharacterHead> head;
    std::int32_t blockIndex = 0;
    bool touchedItem = false;

    MainCharacterHead* Head() const { return head.Get(); }

    // Bound to the swipe detector for the developer log only.
    void OnSwipe(SwipeDirection direction);
    // A pickup paid `by`: when that is the piece, this move counts as touching a pickup.
    static void NotePickupCollected(const GameObject& by);
};
