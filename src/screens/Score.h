#pragma once
// The score of the game in progress, shown through a counter that runs up to it.
#include <memory>

#include "pieces/ScoreCounter.h"
#include "platform/Handle.h"

class GameCenter;
class Text;

class Score : public ScoreCounter {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Score>(*this); }

    // Set in the scene: where Post sends the score.
    Ref<GameCenter> gameCenter;
    // The value currently shown.
    int display = 0;
    // The label on this object, taken at start.
    Ref<Text> text;

    void Start() override;
    void Update() override;

    // The game is over: the score goes to the leaderboard.
    void Post();

    // One step of the running counter from `shown` towards `target` over `deltaTime`.
    static int RunCounter(int shown, int target, float deltaTime);
};
