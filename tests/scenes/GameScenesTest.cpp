/*
 * Loads the real menu and play scenes into an engine and checks how they are wired and how they
 * hand over to each other. The layout tests read a scene right after loading, then step a frame
 * and look at what the start phase changed. The flow tests step until a scene changes or a block
 * appears and compare the time taken with the camera's travel at 25 units a second. Scene builders
 * are wrapped with counters, so extra frames after a change reveal a second load.
 */
#include "scenes/GameScenes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/GameController.h"
#include "devices/headless/RecordingAudio.h"
#include "input/SwipeControl.h"
#include "pieces/Block.h"
#include "pieces/ConstBlock.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/LevelManager.h"
#include "pieces/MainCharacter.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PlaySceneData.h"
#include "screens/ContinueMenu.h"
#include "screens/PlayScene.h"
#include "screens/Score.h"
#include "screens/ScreenTestKit.h"
#include "screens/StartGameButton.h"
#include "services/Admob.h"
#include "services/SFX.h"
#include "services/Tutorial.h"

namespace {

class GameScenesTest : public ::testing::Test {
protected:
    GameScenesTest() {
        engine.SetAudioDevice(&audio);
        // Must come before the two registrations below, which reuse its paths so that the counting
        // builders take over.
        RegisterGameScenes(engine);
        // Count the loads of each scene.
        engine.RegisterScene(std::string(MainMenuScene::kPath), [this](Engine& e) {
            ++menuLoads;
            MainMenuScene::Build(e);
        });
        engine.RegisterScene(std::string(PlaySceneData::kPath), [this](Engine& e) {
            ++playLoads;
            PlaySceneData::Build(e);
        });
    }

    float CameraHeight() { return Camera::main(engine)->transform().position().y; }
    GameController* Controller() { return engine.FindObjectOfType<GameController>(); }
    int BlocksOnBoard() {
        GameController* c = Controller();
        int n = 0;
        // A missing controller ends the loop at once and gives 0, so this can be polled while
        // scenes change.
        for (int i = 0; c && i < c->CellCount(); ++i) n += c->HasBlock(i);
        return n;
    }
    // Call only with the menu scene loaded, as both lookups are dereferenced directly.
    Button& StartButton() { return *engine.FindObjectOfType<StartGameButton>()->gameObject().GetComponent<Button>(); }

    // Declared before the engine, which is given its address, so that it is destroyed after it.
    RecordingAudio audio;
    Engine engine;
    int menuLoads = 0;
    int playLoads = 0;
};

TEST_F(GameScenesTest, BothScenesLayTheBoardOutByCellIndex) {
    for (std::string_view path : {MainMenuScene::kPath, PlaySceneData::kPath}) {
        SCOPED_TRACE(std::string(path));
        engine.LoadSceneNow(path);
        GameController* controller = Controller();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->blockPrefabs.size(), 25u);
        // Cells run along x first, then z: cell 7 is at (2, 0, 1) and cell 12, in the middle, at
        // (2, 0, 2).
        for (int i = 0; i < 25; ++i) {
            Block& block = *controller->blockPrefabs[static_cast<std::size_t>(i)];
            const Vector3 p = block.transform().position();
            EXPECT_EQ(p, Vector3(static_cast<float>(i % 5), 0.0f, static_cast<float>(i / 5))) << "cell " << i;
            EXPECT_TRUE(block.gameObject().CompareTag("Block"));
            EXPECT_EQ(block.particles.size(), 2u);
            EXPECT_NE(block.light.Get(), nullptr);
            ASSERT_GE(block.mats.size(), 6u);
        }
        // Six per-level looks that can be told apart, glowing only when a block flashes.
        std::set<std::tuple<float, float, float>> colours;
        // A set drops repeats, so its size equals the number of materials only when no two colours
        // match.
        for (const auto& m : controller->blockPrefabs[0]->mats) {
            colours.insert({m->color.r, m->color.g, m->color.b});
            EXPECT_EQ(m->GetColor("_EmissionColor", Color::White()), Color::Black());
        }
        EXPECT_EQ(colours.size(), controller->blockPrefabs[0]->mats.size());

        MainCharacter& piece = *controller->mainCharacter;
        EXPECT_TRUE(piece.gameObject().CompareTag("Character"));
        EXPECT_NE(piece.gameObject().GetComponent<BoxCollider>(), nullptr);
        EXPECT_EQ(piece.transform().position(), controller->blockPrefabs[12]->transform().position());
        EXPECT_NE(piece.head.Get(), nullptr);

        ASSERT_NE(controller->constBlockPrefab.Get(), nullptr);
        for (GameObject* pickup : {&controller->itemPrefabs->gameObject(), &controller->gemPrefabs->gameObject(),
                                   &controller->bluegemPrefabs->gameObject()}) {
            EXPECT_TRUE(pickup->CompareTag("Item")) << pickup->name();
            auto* collider = pickup->GetComponent<SphereCollider>();
            ASSERT_NE(collider, nullptr) << pickup->name();
            EXPECT_TRUE(collider->isTrigger);
            // Checked before any frame has run, so the pickups must already be built inactive.
            EXPECT_FALSE(pickup->activeSelf());
        }
        AudioSource* music = controller->gameObject().GetComponent<AudioSource>();
        ASSERT_NE(music, nullptr);
        ASSERT_NE(music->clip, nullptr);
        EXPECT_EQ(music->clip->name, "music");

        Camera* camera = Camera::main(engine);
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->gameObject().CompareTag("MainCamera"));
        EXPECT_FLOAT_EQ(camera->transform().position().y, GameScenes::kCameraHeight);

        // After the start step the templates are hidden.
        StepFrames(engine, 1);
        for (const Ref<Block>& b : controller->blockPrefabs) EXPECT_FALSE(b->gameObject().activeSelf());
        EXPECT_FALSE(controller->constBlockPrefab->gameObject().activeSelf());
        EXPECT_EQ(controller->mainCharacter->blockIndex, 12);
    }
}

TEST_F(GameScenesTest, ThePlaySceneWiresTheSwipesAndPanels) {
    engine.LoadSceneNow(PlaySceneData::kPath);
    SwipeControl* swipe = engine.FindObjectOfType<SwipeControl>();
    ASSERT_NE(swipe, nullptr);
    EXPECT_FALSE(swipe->enable);
    // Read before the first frame, so these handlers have to be bound while the scene is built.
    EXPECT_EQ(swipe->onSwipe.Count(), 4u);  // controller, piece, body, head
    EXPECT_EQ(swipe->onSwipeBegin.Count(), 2u);
    EXPECT_EQ(swipe->onSwipeEnd.Count(), 2u);
    GameController* controller = Controller();
    EXPECT_EQ(controller->scoreUI.Get(), static_cast<ScoreCounter*>(engine.FindObjectOfType<Score>()));
    EXPECT_EQ(controller->onGameOver.Count(), 2u);  // the score's post, the caption
    EXPECT_EQ(controller->onContinueOffer.Count(), 1u);
    EXPECT_EQ(controller->onContinueClosed.Count(), 1u);
    ContinueMenu* offer = engine.FindObjectOfType<ContinueMenu>();
    ASSERT_NE(offer, nullptr);
    StepFrames(engine, 1);
    // The offer started (and subscribed) before the controller hid it.
    EXPECT_FALSE(offer->gameObject().activeSelf());
    EXPECT_EQ(offer->oncomplete.Count(), 1u);
    EXPECT_EQ(Admob::Instance(engine)->OnVideoCompleted.Count(), 1u);
    EXPECT_NE(SFX::Instance(engine)->sfxGo, nullptr);
}

TEST_F(GameScenesTest, TheMenuRisesThenDemonstratesAndTheStartButtonLoadsPlayOnce) {
    engine.LoadSceneNow(MainMenuScene::kPath);
    EXPECT_TRUE(Tutorial::isTuto(engine));
    StepFrames(engine, 1);
    // One frame moves the camera by 25 / 60, about 0.42, so from -18 it is still near -17.6.
    EXPECT_LT(CameraHeight(), -17.0f);
    GameController* menuBoard = Controller();
    // The rise from -18 to 10 takes 28 / 25 s; the demonstration starts on arrival.
    const double arrived = StepUntil(engine, [&] { return menuBoard->isReady; });
    EXPECT_NEAR(arrived, 28.0 / 25.0, 3 * kFrame);
    EXPECT_FLOAT_EQ(CameraHeight(), GameScenes::kCameraHeight);

    StepFrames(engine, 30);
    // A level other than 0 is set so that the reset after the press can be seen.
    LevelManager::SetCurrentLevelIndex(engine, 3);
    const double pressed = engine.time().timePrecise();
    StartButton().Click();
    StartButton().Click();  // the first disabled it
    const double loaded = StepUntil(engine, [&] { return engine.ActiveScene() == PlaySceneData::kPath; });
    // The way down is as long as the way up, 28 units or 1.12 s, with three frames of tolerance.
    EXPECT_NEAR(loaded - pressed, 28.0 / 25.0, 3 * kFrame);
    EXPECT_FALSE(Tutorial::isTuto(engine));
    EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 0);
    // Two more seconds give a second load, if one were queued, time to show itself.
    StepFrames(engine, 120);
    EXPECT_EQ(playLoads, 1);
}

TEST_F(GameScenesTest, AStartDuringTheRiseStillLoadsPlayExactlyOnce) {
    engine.LoadSceneNow(MainMenuScene::kPath);
    StepFrames(engine, 20);  // a third of the way up
    // Kept because the way back depends on it: twenty frames bring the camera to about -9.7, which
    // leaves 8.3 units or 0.33 s to -18, not the full 1.12 s.
    const float height = CameraHeight();
    ASSERT_LT(height, GameScenes::kCameraHeight - 5.0f);
    const double pressed = engine.time().timePrecise();
    StartButton().Click();
    const double loaded = StepUntil(engine, [&] { return engine.ActiveScene() == PlaySceneData::kPath; }, 600);
    ASSERT_GE(loaded, 0.0);
    // The camera goes back down from where it was.
    EXPECT_NEAR(loaded - pressed, (height + 18.0) / 25.0, 3 * kFrame);
    StepFrames(engine, 120);
    EXPECT_EQ(playLoads, 1);
}

TEST_F(GameScenesTest, ThePlayCameraDescendsBeforeTheGameStarts) {
    engine.LoadSceneNow(PlaySceneData::kPath);
    StepFrames(engine, 1);
    // The descent covers 32 units, from 42 to 10; after one frame the camera is still at about
    // 41.6.
    EXPECT_GT(CameraHeight(), 41.0f);
    const double firstBlock = StepUntil(engine, [&] { return BlocksOnBoard() > 0; });
    // The lower bound demands an empty board until the camera has arrived, after 32 / 25 = 1.28 s.
    EXPECT_GE(firstBlock, 32.0 / 25.0 - 1e-6);
    EXPECT_LE(firstBlock, 32.0 / 25.0 + 3 * kFrame);
    EXPECT_FLOAT_EQ(CameraHeight(), GameScenes::kCameraHeight);
}

TEST_F(GameScenesTest, AReturnDuringTheDescentLoadsTheMenuOnceAndNeverStartsTheGame) {
    engine.LoadSceneNow(PlaySceneData::kPath);
    // Thirty frames are 0.5 s, well short of the 1.28 s descent, so the game has not begun.
    StepFrames(engine, 30);
    PlayScene* flow = engine.FindObjectOfType<PlayScene>();
    LevelManager::SetCurrentLevelIndex(engine, 2);
    flow->ToMainMenu();
    flow->ToMainMenu();
    // A different way of leaving, asked for while the first is under way, must not add a second
    // load either.
    flow->ToMainMenuAndShowAd();
    bool blockSeen = false;
    const double loaded = StepUntil(engine, [&] {
        // Latched at every check during the wait, since the play board can no longer be asked once
        // the menu has replaced it.
        blockSeen = blockSeen || BlocksOnBoard() > 0;
        return engine.ActiveScene() == MainMenuScene::kPath;
    }, 600);
    ASSERT_GE(loaded, 0.0);
    EXPECT_FALSE(blockSeen);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 0);
    StepFrames(engine, 120);
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(GameScenesTest, ToMainMenuDrawsOnceAtTheCall) {
    engine.LoadSceneNow(PlaySceneData::kPath);
    StepUntil(engine, [&] { return BlocksOnBoard() > 0; });
    PlayScene* flow = engine.FindObjectOfType<PlayScene>();
    // Taken right before the call and compared with no frame in between, so draws made by the
    // running game cannot enter the count.
    const std::uint64_t before = engine.random().Draws();
    flow->ToMainMenu();
    EXPECT_EQ(engine.random().Draws(), before + 1);
    flow->ToMainMenu();  // already leaving: no second draw, no second trip
    EXPECT_EQ(engine.random().Draws(), before + 1);
}

}  // namespace
