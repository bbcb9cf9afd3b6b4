#pragma once
// Sets the program-wide tutorial flag from its scene's setting when the scene is created.
// While the flag is set the rules run as a quiet demonstration (no pickups, no spawns,
// no move, pop, score, explosion or alert sounds).
#include <memory>

#include "platform/Component.h"

class Tutorial : public Component {
public:
    static inline bool isTuto = false;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Tutorial>(*this); }

    bool isTutorial = false;  // set in the scene: this scene is the demonstration

    void Awake() override;

    static void ResetForTests() { isTuto = false; }
};
