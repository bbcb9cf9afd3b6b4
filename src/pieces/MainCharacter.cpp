#include "pieces/MainCharacter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/GameObject.h"
#include "platform/Log.h"

void MainCharacter::OnSwipe(SwipeDirection direction) {
    // Every swipe logs: the line is put together on the stack, not the heap.
    constexpr std::string_view kPrefix = "MainCharacter::OnSwipe - ";
    const std::string_view name = SwipeDirectionName(direction);
    std::array<char, 64> line{};
    const std::size_t n = std::min(name.size(), line.size() - kPrefix.size());
    std::copy(kPrefix.begin(), kPrefix.end(), line.begin());
    std::copy_n(name.begin(), n, line.begin() + kPrefix.size());
    Log::Info(std::string_view(line.data(), kPrefix.size() + n));
}

void MainCharacter::NotePickupCollected(const GameObject& by) {
    // Told by the pickup as it pays, whatever order the contact reaches the two of them:
    // crossing one that was already collected pays nothing and must not silence the move.
    if (MainCharacter* piece = by.GetComponent<MainCharacter>()) piece->touchedItem = true;
}
