#include "screens/PlayScene.h"

#include "board/GameController.h"
#include "pieces/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "services/Admob.h"
#include "services/Tutorial.h"

namespace {
constexpr float kSlideSpeed = 25.0f;  // world units per second
constexpr float kAboveHeight = 42.0f;
constexpr float kAdChance = 0.3f;
}  // namespace

void PlayScene::Awake() { Tutorial::isTuto(engine()) = false; }

void PlayScene::Start() {
    posTarget = transform().position();
    posStart = Vector3(posTarget.x, kAboveHeight, posTarget.z);
    transform().SetPosition(posStart);
    StartRoutine(Load(), "Load");
}

Routine PlayScene::Load() {
    for (;;) {
        Camera* camera = Camera::main(engine());
        if (camera == nullptr) co_return;
        Vector3 p = camera->transform().position();
        if (!(p.y > posTarget.y)) break;
        p.y -= kSlideSpeed * engine().time().deltaTime();
        camera->transform().SetPosition(p);
        co_await WaitForEndOfFrame{};
    }
    if (Camera* camera = Camera::main(engine())) camera->transform().SetPosition(posTarget);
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
    for (;;) {
        Camera* camera = Camera::main(engine());
        if (camera == nullptr) break;
        Vector3 p = camera->transform().position();
        if (!(p.y < posStart.y)) break;
        p.y += kSlideSpeed * engine().time().deltaTime();
        camera->transform().SetPosition(p);
        co_await WaitForEndOfFrame{};
    }
    if (showad)
        if (Admob* admob = Admob::Instance(engine())) admob->ShowInterstitial();
    if (Camera* camera = Camera::main(engine())) camera->transform().SetPosition(posStart);
    LevelManager::SetCurrentLevelIndex(engine(), 0);
    engine().LoadScene("Scenes/MainMenu");
}
