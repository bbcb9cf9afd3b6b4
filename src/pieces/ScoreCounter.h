#pragma once
// The score of the game in progress as the board and the pieces see it: pickups add to it,
// the level-up watch and the controller's trace read it. The counter on the play screen
// (screens/Score) is one; it belongs to the play scene, so every game starts at 0.
#include <memory>

#include "platform/Component.h"

class ScoreCounter : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ScoreCounter>(*this); }

    int score = 0;

    int Value() const { return score; }
    void SetValue(int value) { score = value; }
};
