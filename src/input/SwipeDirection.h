#pragma once
// The four diagonal screen directions of a swipe. TOP_RIGHT is up and to the right.
// The values are part of the game's vocabulary (traces, logs), so they stay fixed.
#include <cstdint>
#include <string_view>

enum class SwipeDirection : std::int32_t {
    NONE = 0,
    TOP_LEFT = 1,
    BOTTOM_RIGHT = 2,
    TOP_RIGHT = 3,
    BOTTOM_LEFT = 4,
};

// The enumerator's own name ("TOP_LEFT"), for logs and traces; "?" for a value outside the
// enumeration.
constexpr std::string_view SwipeDirectionName(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::NONE: return "NONE";
        case SwipeDirection::TOP_LEFT: return "TOP_LEFT";
        case SwipeDirection::BOTTOM_RIGHT: return "BOTTOM_RIGHT";
        case SwipeDirection::TOP_RIGHT: return "TOP_RIGHT";
        case SwipeDirection::BOTTOM_LEFT: return "BOTTOM_LEFT";
    }
    return "?";
}
