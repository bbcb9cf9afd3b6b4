/*
 * Builds the play scene and then joins its parts by events and references. Swipes go from the
 * swipe control to the controller, the piece, its body and its head. At game over the controller's
 * event reaches the score and the caption; when it offers a continue, the menu shows and its
 * answer travels back to the controller. One Score is shared by the level-up text, the pickup
 * templates and the controller. Screens are created before the board, and links to objects that do
 * not exist yet are filled in further down.
 */
#include "scenes/PlaySceneData.h"

#include "board/GameController.h"
#include "board/LevelUp.h"
#include "input/SwipeControl.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/MainCharacter.h"
#include "pieces/MainCharacterBody.h"
#include "pieces/MainCharacterHead.h"
#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "scenes/GameScenes.h"
#include "screens/BestScore.h"
#include "screens/ContinueMenu.h"
#include "screens/CountDown.h"
#include "screens/GameOver.h"
#include "screens/GemUI.h"
#include "screens/LevelLabel.h"
#include "screens/Panel.h"
#include "screens/PlayScene.h"
#include "scenes/UiPanels.h"
#include "screens/Score.h"
#include "services/GameCenter.h"

namespace PlaySceneData {
namespace {
// Gives every caption the same start: a box 600 wide and 1.5 times the font size high, at order
// 20, in bold. Callers then change size, order or colour on the returned object. Positions are
// canvas coordinates even with a parent: the offer panel spans 320 to 960 in height, and its title
// is placed at 890, inside that range.
GameObject& Label(Engine& engine, const char* name, const char* words, Vector3 at, float size,
                  GameObject* parent = nullptr) {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(Vector2(600.0f, size * 1.5f), 20);
    o.AddComponent<Text>(words, size).SetBold(true);
    return o;
}

// Order 31 is one above the offer card at 30, so the button is drawn on the card. The object is
// returned instead of the Button because callers also restyle it and hand it to the menu as a
// whole.
GameObject& PanelButton(Engine& engine, const char* name, const char* words, Vector3 at, GameObject& parent) {
    GameObject& o = engine.CreateObject(name, &parent);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(Vector2(400.0f, 110.0f), 31);
    Image& face = o.AddComponent<Image>(Color{0.3f, 0.75f, 0.45f, 1.0f}, "button");
    face.cornerRadius = 24.0f;
    face.edgeWidth = GameScenes::kButtonEdge;
    o.AddComponent<Text>(words, 56.0f).SetBold(true);
    o.AddComponent<Button>();
    return o;
}
}  // namespace

void Build(Engine& engine) {
    using namespace GameScenes;
    // The camera's object is kept because the scene's flow component lives on it; the game-over
    // caption refers to that component later.
    GameObject& cameraObject = AddCamera(engine);
    PlayScene& flow = cameraObject.AddComponent<PlayScene>();
    AddSunLight(engine);
    AddServices(engine, /*showBanner=*/false);

    GameObject& centerObject = engine.CreateObject("GameCenter");
    // Created before the score, which takes a reference to it.
    GameCenter& center = centerObject.AddComponent<GameCenter>();

    GameObject& scoreObject = Label(engine, "Score", "0", Vector3(360.0f, 1180.0f, 0.0f), 80.0f);
    Score& score = scoreObject.AddComponent<Score>();
    score.gameCenter = Ref<GameCenter>(&center);

    // The HUD's corners: the stored best on the left, this run's gems on the right.
    Label(engine, "BestCaption", "BEST", Vector3(120.0f, 1215.0f, 0.0f), 30.0f).GetComponent<UIRect>()->size =
        Vector2(200.0f, 45.0f);
    GameObject& bestObject = Label(engine, "BestScore", "0", Vector3(120.0f, 1170.0f, 0.0f), 48.0f);
    // The default width of 600 centred on 120 would run from -180 to 420, off the screen and under
    // the score. At 200 it covers 20 to 220.
    bestObject.GetComponent<UIRect>()->size = Vector2(200.0f, 72.0f);
    bestObject.AddComponent<BestScore>();
    Label(engine, "GemCaption", "GEMS", Vector3(615.0f, 1215.0f, 0.0f), 30.0f).GetComponent<UIRect>()->size =
        Vector2(200.0f, 45.0f);
    AddGemIcon(engine, Vector3(545.0f, 1215.0f, 0.0f));
    GameObject& gemObject = Label(engine, "Gem", "0", Vector3(600.0f, 1170.0f, 0.0f), 48.0f);
    gemObject.GetComponent<UIRect>()->size = Vector2(200.0f, 72.0f);
    gemObject.GetComponent<Text>()->color = Color{0.55f, 0.75f, 1.0f, 1.0f};
    gemObject.AddComponent<GemUI>().text = Ref<Text>(gemObject.GetComponent<Text>());

    // The level, small under the score.
    GameObject& levelObject = Label(engine, "Level", "LEVEL 1", Vector3(360.0f, 1105.0f, 0.0f), 30.0f);
    levelObject.GetComponent<UIRect>()->size = Vector2(300.0f, 45.0f);
    levelObject.GetComponent<Text>()->color = Color{0.85f, 0.87f, 0.95f, 1.0f};
    levelObject.AddComponent<LevelLabel>();

    // The level-up announcement: hidden until the score reaches the next level.
    GameObject& levelUpObject = Label(engine, "LevelUp", "LEVEL UP!", Vector3(360.0f, 960.0f, 0.0f), 96.0f);
    levelUpObject.GetComponent<Text>()->color = Color{1.0f, 0.85f, 0.3f, 1.0f};
    levelUpObject.AddComponent<AudioSource>().clip = std::make_shared<AudioClip>("levelup", 0.8f);
    // Loaded while the scene is being built, so the first level-up does not have to wait for the
    // load during play.
    levelUpObject.GetComponent<AudioSource>()->clip->LoadAudioData(engine);  // heard mid-game
    levelUpObject.AddComponent<LevelUp>().score = Ref<Score>(&score);

    GameObject& countObject = Label(engine, "CountDown", "3", Vector3(360.0f, 760.0f, 0.0f), 200.0f);
    // Its link to the swipe control is set near the end of this function, once that control
    // exists.
    CountDown& countDown = countObject.AddComponent<CountDown>();

    GameObject& overObject = Label(engine, "GameOver", "GAME OVER", Vector3(360.0f, 760.0f, 0.0f), 110.0f);
    overObject.AddComponent<AudioSource>().clip = std::make_shared<AudioClip>("gameover", 1.2f);
    GameOver& gameOver = overObject.AddComponent<GameOver>();
    gameOver.playScene = Ref<PlayScene>(&flow);

    // The continue offer; it starts before the controller, which hides it.
    GameObject& panel = engine.CreateObject("ContinueMenu");
    panel.transform().SetPosition(Vector3(360.0f, 640.0f, 0.0f));
    // The card is at order 30, over the HUD labels at 20. Whatever belongs on it needs at least
    // 31.
    panel.AddComponent<UIRect>(Vector2(580.0f, 640.0f), 30);
    Image& card = panel.AddComponent<Image>(Color{0.1f, 0.1f, 0.16f, 1.0f}, "panel");
    card.cornerRadius = 32.0f;
    // Uses the same dimming strength as the backdrops in UiPanels, so the offer looks like the
    // other panels.
    card.scrim = Color{0.0f, 0.0f, 0.02f, GameScenes::kScrimAlpha};
    // Esc on the offer does not answer it (it opens the pause panel over it).
    Panel& offerPanel = panel.AddComponent<Panel>();
    offerPanel.title = "continue";
    offerPanel.closesOnBack = false;
    ContinueMenu& offer = panel.AddComponent<ContinueMenu>();
    GameObject& offerTitle = Label(engine, "OfferTitle", ContinueMenu::kTitle, Vector3(360.0f, 890.0f, 0.0f), 52.0f, &panel);
    // Labels start at order 20, which would leave this one behind the opaque card. The same raise
    // is needed for the seconds and the hint below.
    offerTitle.GetComponent<UIRect>()->order = 31;
    offerTitle.GetComponent<UIRect>()->size = Vector2(540.0f, 78.0f);
    GameObject& seconds = Label(engine, "Seconds", "10", Vector3(360.0f, 775.0f, 0.0f), 140.0f, &panel);
    seconds.GetComponent<UIRect>()->order = 31;
    GameObject& offerHint = Label(engine, "OfferHint", ContinueMenu::kHint, Vector3(360.0f, 670.0f, 0.0f), 30.0f, &panel);
    offerHint.GetComponent<UIRect>()->order = 31;
    offerHint.GetComponent<UIRect>()->size = Vector2(540.0f, 45.0f);
    offerHint.GetComponent<Text>()->SetBold(false);
    offerHint.GetComponent<Text>()->color = Color{0.85f, 0.87f, 0.95f, 1.0f};
    GameObject& continueButton = PanelButton(engine, "continue", "CONTINUE", Vector3(360.0f, 565.0f, 0.0f), panel);
    GameObject& noThanks = PanelButton(engine, "nothanks", "No thanks", Vector3(360.0f, 435.0f, 0.0f), panel);
    // Made smaller, greyer and lighter in text than CONTINUE. It covers 393 to 477 in height and
    // CONTINUE 510 to 620, so 33 units stay free between them.
    noThanks.GetComponent<UIRect>()->size = Vector2(300.0f, 84.0f);
    noThanks.GetComponent<Image>()->color = Color{0.45f, 0.47f, 0.56f, 1.0f};
    noThanks.GetComponent<Text>()->SetFontSize(40.0f);
    // RESUME covers 465 to 575, which overlaps both CONTINUE and No thanks. It is an alternative
    // to them, and the menu gets all three objects so that it can show or hide each one.
    GameObject& resumeButton = PanelButton(engine, "resume", "RESUME", Vector3(360.0f, 520.0f, 0.0f), panel);
    offer.text = Ref<Text>(seconds.GetComponent<Text>());
    offer.title = Ref<Text>(offerTitle.GetComponent<Text>());
    offer.hint = Ref<Text>(offerHint.GetComponent<Text>());
    offer.continueButton = Ref<GameObject>(&continueButton);
    offer.resumeButton = Ref<GameObject>(&resumeButton);
    offer.noThanksButton = Ref<GameObject>(&noThanks);
    // Focus begins on CONTINUE, so the panel has a button ready for keyboard and gamepad.
    offerPanel.firstFocus = Ref<Button>(continueButton.GetComponent<Button>());
    offer.Bind(continueButton.GetComponent<Button>()->onClick, &ContinueMenu::Continue);
    offer.Bind(noThanks.GetComponent<Button>()->onClick, &ContinueMenu::NoThanks);
    offer.Bind(resumeButton.GetComponent<Button>()->onClick, &ContinueMenu::Resume);

    // By now the offer, the caption and the score exist, so the controller can be connected to all
    // of them in one call. Moving this above the offer would also change which of the two starts
    // first.
    GameScenes::BoardObjects board = AddBoard(engine);
    GameController& controller = *board.controller;
    ConnectScreens(controller, &offer, gameOver, score);
    // The pickup templates pay into this scene's counter.
    controller.itemPrefabs->score = Ref<Score>(&score);
    controller.gemPrefabs->score = Ref<Score>(&score);
    controller.bluegemPrefabs->score = Ref<Score>(&score);
    // Completes the circle: the caption refers to the flow, and the flow to the controller.
    flow.gameController = Ref<GameController>(&controller);

    // Drags anywhere on the screen are swipes; the countdown switches them on.
    GameObject& swipeObject = engine.CreateObject("SwipeArea");
    swipeObject.AddComponent<DragArea>();
    SwipeControl& swipe = swipeObject.AddComponent<SwipeControl>();
    swipe.enable = false;
    // The countdown was built before this control, so the link is made here. Without it the
    // countdown would have nothing to switch on, and swipes would stay disabled.
    countDown.swipeControl = Ref<SwipeControl>(&swipe);
    // Only the body and the head listen to the start and end of a swipe; the controller and the
    // piece take just the swipe itself. For that event the controller is bound first, then piece,
    // body and head. Keep that order unless you have checked that no handler depends on another
    // having run.
    board.body->Bind(swipe.onSwipeBegin, &MainCharacterBody::OnSwipeBegin);
    board.head->Bind(swipe.onSwipeBegin, &MainCharacterHead::OnSwipeBegin);
    controller.Bind(swipe.onSwipe, &GameController::OnSwipe);
    board.piece->Bind(swipe.onSwipe, &MainCharacter::OnSwipe);
    board.body->Bind(swipe.onSwipe, &MainCharacterBody::OnSwipe);
    board.head->Bind(swipe.onSwipe, &MainCharacterHead::OnSwipe);
    board.body->Bind(swipe.onSwipeEnd, &MainCharacterBody::OnSwipeEnd);
    board.head->Bind(swipe.onSwipeEnd, &MainCharacterHead::OnSwipeEnd);

    // Along the bottom: the speaker and the pause button; over everything, the pause and
    // settings panels.
    UiPanels::AddSoundButton(engine, Vector3(70.0f, 70.0f, 0.0f));
    Panel& settings = UiPanels::AddSettings(engine);
    // Settings come first because the pause panel opens them and needs the reference.
    Panel& pause = UiPanels::AddPause(engine, settings);
    pause.Bind(UiPanels::AddIconButton(engine, "pause", "II", Vector3(650.0f, 70.0f, 0.0f)).onClick, &Panel::Open);
    UiPanels::AddNotice(engine, Vector3(360.0f, 150.0f, 0.0f));
    // No button is focused at the start, since this scene begins with play rather than a choice.
    // The navigator gets the pause panel instead, and back does not quit.
    UiPanels::AddFocus(engine, nullptr, &pause, /*quitOnBack=*/false);
}

// Kept apart from Build, so a controller can also be connected to a score and a caption without an
// offer. It only stores a reference and binds events; every object passed in must already exist,
// and none is owned here.
void ConnectScreens(GameController& controller, ContinueMenu* offer, GameOver& gameOver, Score& score) {
    controller.scoreUI = Ref<Score>(&score);
    // Each binding ends with its listener. The score is posted before the caption's routine
    // starts.
    score.Bind(controller.onGameOver, &Score::Post);
    gameOver.Bind(controller.onGameOver, &GameOver::Show);
    // Without an offer the score and the game-over bindings are already in place, so leaving here
    // still gives a working game over. Any new connection that does not involve the offer belongs
    // above this line.
    if (offer == nullptr) return;
    offer->Bind(controller.onContinueOffer, &ContinueMenu::Show);
    offer->Bind(controller.onContinueClosed, &ContinueMenu::Hide);
    // The answer goes the other way: the menu raises it and the controller listens. The cast picks
    // the OnContinue that takes a bool, matching what the event passes.
    controller.Bind(offer->oncomplete, static_cast<void (GameController::*)(bool)>(&GameController::OnContinue));
}
}  // namespace PlaySceneData
