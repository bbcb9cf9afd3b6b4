#pragma once
// The menu's RESUME: shown when the app found a game that was cut short (the window closed
// mid-game, a crash); choosing it tells the app, which goes on with that game.
#include <memory>

#include "platform/Component.h"

class Engine;

class ResumeButton : public Component {
public:
    // What the app and the menu share in the engine.
    struct Offer {
        bool offered = false;  // set by the app before the menu is built
        bool chosen = false;   // set by the button; the app reads it after each frame
    };
    static Offer& State(Engine& engine);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ResumeButton>(*this); }

    // Bound to the button's click.
    void Choose();
};
