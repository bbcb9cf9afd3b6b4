#pragma once
// The menu's side of the scene flow: the camera rises into place, the tutorial starts, and
// the start button sinks the camera and loads the play scene.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class GameController;

class StartGameButton : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<StartGameButton>(*this); }

    // Set in the scene.
    Ref<GameController> gameController;
    Vector3 posTarget{0.0f};
    Vector3 posStart{0.0f};

    void Start() override;
    // Bound to the start button's click.
    void StartGame();

private:
    Routine Load();
    Routine GotoGame();
    bool leaving_ = false;
};
