/*
 * Assembles the menu in one pass: it creates each object, attaches its components and binds button
 * clicks to the components that answer them. Order matters where one part holds a reference to
 * another. The hand exists before the board whose controller points to it, the board before the
 * start button that needs that controller, and the start button before the focus navigator that
 * begins on it. Panels come back from their builders as references, and the icon that opens each
 * one is bound to it straight away.
 */
#include "scenes/MainMenuScene.h"

#include "board/GameController.h"
#include "board/Hand.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "scenes/GameScenes.h"
#include "scenes/LeaderboardPanel.h"
#include "scenes/UiPanels.h"
#include "screens/LastScore.h"
#include "screens/Panel.h"
#include "screens/BestScore.h"
#include "screens/GemUI.h"
#include "screens/Shop.h"
#include "screens/ResumeButton.h"
#include "screens/StartGameButton.h"
#include "services/Tutorial.h"

namespace MainMenuScene {
void Build(Engine& engine) {
    using namespace GameScenes;
    AddCamera(engine);
    AddSunLight(engine);
    AddServices(engine, /*showBanner=*/true);

    // The board behind the menu plays the demonstration quietly.
    GameObject& tutorialObject = engine.CreateObject("Tutorial");
    tutorialObject.AddComponent<Tutorial>().isTutorial = true;

    GameObject& title = engine.CreateObject("Title");
    title.transform().SetPosition(Vector3(360.0f, 1100.0f, 0.0f));
    title.AddComponent<UIRect>(Vector2(600.0f, 160.0f));
    Text& titleText = title.AddComponent<Text>("SHUNT", 120.0f);
    titleText.SetBold(true);

    // Under the title: the stored best, and this run's gems with the shop.
    const auto corner = [&engine](const char* name, const char* words, Vector3 at, float size) -> GameObject& {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        // The box is half as tall again as the font: size 30 gives 45 and size 48 gives 72. Order
        // 20 puts these labels over the buttons at 10.
        o.AddComponent<UIRect>(Vector2(240.0f, size * 1.5f), 20);
        o.AddComponent<Text>(words, size).SetBold(true);
        return o;
    };
    corner("BestCaption", "BEST", Vector3(220.0f, 995.0f, 0.0f), 30.0f);
    corner("BestScore", "0", Vector3(220.0f, 950.0f, 0.0f), 48.0f).AddComponent<BestScore>();
    corner("GemCaption", "GEMS", Vector3(515.0f, 995.0f, 0.0f), 30.0f);
    AddGemIcon(engine, Vector3(445.0f, 995.0f, 0.0f));
    GameObject& gemObject = corner("Gem", "0", Vector3(500.0f, 950.0f, 0.0f), 48.0f);
    // The label helper has already added the Text, so it is fetched here rather than added a
    // second time; the colour and GemUI both use this one component.
    Text& gemText = *gemObject.GetComponent<Text>();
    gemText.color = Color{0.55f, 0.75f, 1.0f, 1.0f};
    gemObject.AddComponent<GemUI>().text = Ref<Text>(&gemText);
    gemObject.AddComponent<Shop>();

    GameObject& handObject = engine.CreateObject("Hand");
    handObject.transform().SetPosition(Vector3(360.0f, 420.0f, 0.0f));
    // Order 5 keeps the hand behind PLAY and RESUME, which are at 10. It spans 360 to 480 in
    // height, so it overlaps the top of RESUME, which reaches 395.
    handObject.AddComponent<UIRect>(Vector2(120.0f, 120.0f), 5);
    handObject.AddComponent<Image>(Color::White(), "hand");
    Hand& hand = handObject.AddComponent<Hand>();

    GameScenes::BoardObjects board = AddBoard(engine);
    board.controller->hand = Ref<Hand>(&hand);

    GameObject& start = engine.CreateObject("start");
    start.transform().SetPosition(Vector3(360.0f, 200.0f, 0.0f));
    start.AddComponent<UIRect>(Vector2(360.0f, 120.0f), 10);
    Image& face = start.AddComponent<Image>(Color{0.98f, 0.62f, 0.25f, 1.0f}, "button");
    face.cornerRadius = 24.0f;
    face.edgeWidth = kButtonEdge;
    start.AddComponent<Text>("PLAY", 64.0f).SetBold(true);
    Button& button = start.AddComponent<Button>();
    StartGameButton& starter = start.AddComponent<StartGameButton>();
    // The starter works on the controller of the board built above, so AddBoard has to run first.
    starter.gameController = Ref<GameController>(board.controller);
    starter.Bind(button.onClick, &StartGameButton::StartGame);

    // The offer is read once, while the scene is built. If it changes later, the button is neither
    // added nor removed until the menu is built again. RESUME covers 285 to 395 in height and PLAY
    // 140 to 260, which leaves a gap of 25 between them.
    if (ResumeButton::State(engine).offered) {
        GameObject& resume = engine.CreateObject("resume");
        resume.transform().SetPosition(Vector3(360.0f, 340.0f, 0.0f));
        resume.AddComponent<UIRect>(Vector2(360.0f, 110.0f), 10);
        Image& resumeFace = resume.AddComponent<Image>(Color{0.35f, 0.75f, 0.45f, 1.0f}, "button");
        resumeFace.cornerRadius = 24.0f;
        resume.AddComponent<Text>("RESUME", 56.0f).SetBold(true);
        Button& resumeButton = resume.AddComponent<Button>();
        ResumeButton& chooser = resume.AddComponent<ResumeButton>();
        chooser.Bind(resumeButton.onClick, &ResumeButton::Choose);
    }

    // The last game's result, until the next game starts.
    GameObject& lastObject = corner("LastScore", "", Vector3(360.0f, 880.0f, 0.0f), 36.0f);
    // The helper made this box 240 wide. It is widened for a whole line of text, while the height
    // stays at 36 * 1.5 = 54.
    lastObject.GetComponent<UIRect>()->size = Vector2(560.0f, 54.0f);
    GameObject& newBest = corner("NewBest", "NEW BEST", Vector3(360.0f, 835.0f, 0.0f), 36.0f);
    newBest.GetComponent<Text>()->color = Color{1.0f, 0.82f, 0.3f, 1.0f};
    // Added only after both labels exist, because it takes a reference to the text of each.
    LastScore& last = lastObject.AddComponent<LastScore>();
    last.scoreText = Ref<Text>(lastObject.GetComponent<Text>());
    last.bestText = Ref<Text>(newBest.GetComponent<Text>());

    // The leaderboard and rate buttons, and the leaderboard the local games service shows.
    LeaderboardPanel::Build(engine);

    // Along the top: the speaker, the settings and how to play.
    UiPanels::AddSoundButton(engine, Vector3(70.0f, 1225.0f, 0.0f));
    Panel& settings = UiPanels::AddSettings(engine);
    settings.Bind(UiPanels::AddIconButton(engine, "settings", "\xE2\x9A\x99", Vector3(555.0f, 1225.0f, 0.0f)).onClick,
                  &Panel::Open);
    Panel& help = UiPanels::AddHelp(engine, /*firstStart=*/true);
    help.Bind(UiPanels::AddIconButton(engine, "help", "?", Vector3(650.0f, 1225.0f, 0.0f)).onClick, &Panel::Open);
    // Between the speaker and the gear, clear of RESUME and the store notice.
    UiPanels::AddNotice(engine, Vector3(312.0f, 1225.0f, 0.0f), 380.0f);
    // The first focus is PLAY even when RESUME is present. There is no pause panel in this scene,
    // hence the null, and back is set to quit here, unlike in the play scene.
    UiPanels::AddFocus(engine, &button, nullptr, /*quitOnBack=*/true);
}
}  // namespace MainMenuScene
