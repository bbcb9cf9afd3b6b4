#include "pieces/MainCharacter.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"

void MainCharacter::OnSwipe(SwipeDirection direction) {
    std::string line = "MainCharacter::OnSwipe - ";
    line += SwipeDirectionName(direction);
    Log::Info(line);
}

void MainCharacter::NotePickupCollected(const GameObject& by) {
    // Told by the pickup as it pays, whatever order the contact reaches the two of them:
    // crossing one that was already collected pays nothing and must not silence the move.
    if (MainCharacter* piece = by.GetComponent<MainCharacter>()) piece->touchedItem = true;
}
