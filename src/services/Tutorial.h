#pragma once
// Sets the game's tutorial flag from its scene's setting when the scene is created. While
// the flag is set the rules run as a quiet demonstration (no pickups, no spawns, no move,
// pop, score, explosion or alert sounds). The flag belongs to the running game (its engine)
// and outlives its scenes; it sits with the services because the sound player reads it.
#include <memory>

#include "platform/Component.h"

class Engine;

class Tutorial : public Component {
public:
    static bool& isTuto(Engine& engine);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Tutorial>(*this); }

    bool isTutorial = false;  // set in the scene: this scene is the demonstration

    void Awake() override;

private:
    // Kept in the engine.
    struct Flag {
        bool isTuto = false;
    };
};
