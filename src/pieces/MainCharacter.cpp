#include "pieces/MainCharacter.h"

#include <string>

#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

void MainCharacter::OnSwipe(SwipeDirection direction) {
    std::string line = "MainCharacter::OnSwipe - ";
    line += SwipeDirectionName(direction);
    Log::Info(line);
}

void MainCharacter::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag("Item")) touchedItem = true;
}
