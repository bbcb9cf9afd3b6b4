#include "screens/StartGameButton.h"

#include "board/GameController.h"
#include "board/Hand.h"
#include "pieces/LevelManager.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "screens/CameraSlide.h"
#include "services/Tutorial.h"

namespace {
constexpr float kBelowHeight = -18.0f;
}  // namespace

void StartGameButton::Start() {
    Camera* camera = Camera::main(engine());
    if (camera == nullptr) return;
    posTarget = camera->transform().position();
    posStart = Vector3(posTarget.x, kBelowHeight, posTarget.z);
    camera->transform().SetPosition(posStart);
    StartRoutine(Load(), "Load");
}

Routine StartGameButton::Load() {
    for (;;) {
        const SlideStep step = SlideCamera(engine(), posTarget.y, /*up=*/true);
        if (step == SlideStep::NoCamera) co_return;
        if (step == SlideStep::Arrived) break;
        co_await WaitForEndOfFrame{};
    }
    if (GameController* controller = gameController.Get()) controller->StartTuto();
}

void StartGameButton::StartGame() {
    if (Button* button = gameObject().GetComponent<Button>()) button->interactable = false;
    // One start only, even when it is called around the button.
    if (leaving_) return;
    leaving_ = true;
    if (GameController* controller = gameController.Get())
        if (Hand* hand = controller->hand.Get()) hand->Retire();
    // A start during the intro rise takes over the camera from where it is; letting the rise
    // go on would hold the camera still against the descent and never reach the load.
    StopRoutine("Load");
    StartRoutine(GotoGame(), "GotoGame");
}

Routine StartGameButton::GotoGame() {
    while (SlideCamera(engine(), posStart.y, /*up=*/false) == SlideStep::Moving) co_await WaitForEndOfFrame{};
    Tutorial::isTuto(engine()) = false;
    LevelManager::SetCurrentLevelIndex(engine(), 0);
    engine().LoadScene("Scenes/Play");
}
