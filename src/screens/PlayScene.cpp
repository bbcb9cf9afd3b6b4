#include "screens/PlayScene.h"

#include "board/GameController.h"
#include "pieces/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "screens/CameraSlide.h"
#include "screens/LastScore.h"
#include "services/Admob.h"
#include "services/Tutorial.h"

namespace {
constexpr float kAboveHeight = 42.0f;
constexpr float kAdChance = 0.3f;
}  // namespace

void PlayScene::Awake() {
    Tutorial::isTuto(engine()) = false;
    // A new game: the menu stops showing the last one's result.
    LastScore::Of(engine()) = LastScore::Result{};
}

void PlayScene::Start() {
    posTarget = transform().position();
    posStart = Vector3(posTarget.x, kAboveHeight, posTarget.z);
    transform().SetPosition(posStart);
    StartRoutine(Load(), "Load");
}

Routine PlayScene::Load() {
    for (;;) {
        const SlideStep step = SlideCamera(engine(), posTarget.y, /*up=*/false);
        if (step == SlideStep::NoCamera) co_return;
        if (step == SlideStep::Arrived) break;
        co_await WaitForEndOfFrame{};
    }
    if (GameController* controller = gameController.Get()) controller->StartGame();
}

void PlayScene::ToMainMenu() {
    if (leaving_) return;
    const bool showad = engine().random().Range(0.0f, 1.0f) < kAdChance;
    StartRoutine(GoMM(showad), "GoMM");
}

void PlayScene::ToMainMenuAndShowAd() {
    if (leaving_) return;
    StartRoutine(GoMM(true), "GoMM");
}

Routine PlayScene::GoMM(bool showad) {
    // One return only. A return during the descent takes the camera up from where it is and
    // the game is not started any more: the descent would hold the camera against the rise.
    leaving_ = true;
    StopRoutine("Load");
    while (SlideCamera(engine(), posStart.y, /*up=*/true) == SlideStep::Moving) co_await WaitForEndOfFrame{};
    if (showad)
        if (Admob* admob = Admob::Instance(engine())) admob->ShowInterstitial();
    LevelManager::SetCurrentLevelIndex(engine(), 0);
    engine().LoadScene("Scenes/MainMenu");
}
