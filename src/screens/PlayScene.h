#pragma once
// The play scene's side of the scene flow: the camera comes down and the game starts; at the
// end the camera rises and the menu is loaded, sometimes after an interstitial.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class GameController;

class PlayScene : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PlayScene>(*this); }

    // Set in the scene.
    Ref<GameController> gameController;
    Vector3 posTarget{0.0f};
    Vector3 posStart{0.0f};

    void Awake() override;
    void Start() override;

    // Called by the game-over caption.
    void ToMainMenu();
    void ToMainMenuAndShowAd();

private:
    Routine Load();
    Routine GoMM(bool showad);
    bool leaving_ = false;
};
