#pragma once
// The last game's result on the menu: its score, and "NEW BEST" when it beat the stored best.
// Shown from the game's end until the next game starts (kept in the engine).
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"

class Engine;
class Text;

class LastScore : public Component {
public:
    struct Result {
        bool has = false;
        int score = 0;
        bool best = false;
    };
    static Result& Of(Engine& engine);
    // At the end of a game, before the best is updated.
    static void Record(Engine& engine, int score, int bestBefore);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LastScore>(*this); }

    // Set in the scene: the score line and the NEW BEST line.
    Ref<Text> scoreText;
    Ref<Text> bestText;

    void Start() override;
};
