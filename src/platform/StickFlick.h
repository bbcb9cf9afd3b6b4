#pragma once
// Turns a gamepad stick (or the D-pad read as one) into diagonal flicks: pushing it out into
// a diagonal gives one flick's key code, and nothing more until it has come back near the
// middle. A stick held in a corner is one swipe, not a stream of them.
#include <optional>

#include "platform/Types.h"

class StickFlick {
public:
    // How far out (0 to 1) the stick must go, and how close to the middle it must come back.
    static constexpr float kOut = 0.6f;
    static constexpr float kBack = 0.3f;
    // The shorter axis must be at least this share of the longer: within about 30 degrees of
    // a diagonal. A push straight up or sideways is no flick.
    static constexpr float kDiagonal = 0.27f;

    // The stick's new position, x right and y up, each -1 to 1; the flick it makes, if any
    // (KeyCode::PadTopLeft ...).
    std::optional<int> Move(Vector2 position);
    bool Armed() const { return armed_; }

private:
    bool armed_ = true;
};
