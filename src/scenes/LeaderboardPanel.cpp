/*
 * Builds the leaderboard's UI as engine objects and wires it to the components that run it. Build
 * first makes the GameCenter object and the menu-level buttons whose clicks go to it, then the
 * LeaderboardScreen with its full-canvas panel, card, score rows and the buttons bound to Rename
 * and Close. GameCenter and the screen keep Refs to the texts they need, and Build returns
 * pointers to both components so the caller can reach them.
 */
#include "scenes/LeaderboardPanel.h"

#include <string>
#include <utility>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "scenes/GameScenes.h"
#include "scenes/UiPanels.h"
#include "screens/LeaderboardScreen.h"
#include "screens/Panel.h"
#include "screens/RenamePanel.h"
#include "services/GameCenter.h"

namespace LeaderboardPanel {
namespace {
// Above the menu's own UI (which stays below 30).
constexpr int kBackdropOrder = 40;
constexpr int kCardOrder = 41;
constexpr int kLineOrder = 42;
// The highest order here, so the card's buttons win presses over the card and backdrop, while the
// menu-level buttons at order 10 stay beneath the backdrop.
constexpr int kButtonOrder = 43;

// The position is set in world space, which UIRect reads as canvas units, so a child of the card
// is placed by canvas coordinates and not by an offset from its parent. No click handler is
// attached here: the caller binds onClick on the returned object.
GameObject& RoundButton(Engine& engine, const char* name, const char* words, Vector3 at, Color face, Vector2 size,
                        int order, GameObject* parent = nullptr) {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(size, order);
    Image& image = o.AddComponent<Image>(face, "button");
    image.cornerRadius = 24.0f;
    image.edgeWidth = GameScenes::kButtonEdge;
    o.AddComponent<Text>(words, 36.0f).SetBold(true);
    o.AddComponent<Button>();
    return o;
}

// Returns the Text rather than its object, so the caller can restyle it or keep a Ref to it.
// Positions work as in RoundButton.
Text& Line(Engine& engine, std::string name, const std::string& words, Vector3 at, Vector2 size, float fontSize,
           Text::Align align, GameObject& parent) {
    GameObject& o = engine.CreateObject(std::move(name), &parent);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(size, kLineOrder);
    Text& text = o.AddComponent<Text>(words, fontSize);
    text.align = align;
    return text;
}
}  // namespace

Parts Build(Engine& engine) {
    Parts parts;
    GameObject& centerObject = engine.CreateObject("GameCenter");
    GameCenter& center = centerObject.AddComponent<GameCenter>();
    parts.gameCenter = &center;

    // Either side of the start button.
    const Color face{0.36f, 0.55f, 0.95f, 1.0f};
    GameObject& board = RoundButton(engine, "leaderboard", "TOP", Vector3(90.0f, 200.0f, 0.0f), face,
                                    Vector2(120.0f, 120.0f), 10);
    center.Bind(board.GetComponent<Button>()->onClick, &GameCenter::ShowLeaderboard);
    GameObject& rate = RoundButton(engine, "rate", "RATE", Vector3(630.0f, 200.0f, 0.0f), face,
                                   Vector2(120.0f, 120.0f), 10);
    center.Bind(rate.GetComponent<Button>()->onClick, &GameCenter::RateGame);
    // Just above the buttons (the banner covers what is below them), hidden until a link
    // fails to open.
    GameObject& noticeObject = engine.CreateObject("RateNotice");
    // The buttons reach up to 260 (200 plus half of 120) and this strip starts at 268 (290 minus
    // half of 44), so they don't overlap.
    noticeObject.transform().SetPosition(Vector3(UIRect::kWidth * 0.5f, 290.0f, 0.0f));
    noticeObject.AddComponent<UIRect>(Vector2(680.0f, 44.0f), 10);
    Text& notice = noticeObject.AddComponent<Text>(std::string(GameCenter::kLinkNotice), 28.0f);
    notice.color = Color{1.0f, 0.85f, 0.45f, 1.0f};
    notice.enabled = false;
    center.notice = Ref<Text>(&notice);

    GameObject& screenObject = engine.CreateObject("Leaderboard");
    LeaderboardScreen& screen = screenObject.AddComponent<LeaderboardScreen>();
    parts.screen = &screen;

    // The panel covers the whole canvas: its backdrop is a button that never clicks, so
    // presses meant for it do not reach the menu underneath.
    GameObject& panel = engine.CreateObject("LeaderboardPanel", &screenObject);
    panel.transform().SetPosition(Vector3(UIRect::kWidth * 0.5f, UIRect::kHeight * 0.5f, 0.0f));
    panel.AddComponent<UIRect>(Vector2(UIRect::kWidth, UIRect::kHeight), kBackdropOrder);
    panel.AddComponent<Image>(Color{0.0f, 0.0f, 0.02f, GameScenes::kScrimAlpha});
    panel.AddComponent<Button>().interactable = false;
    Panel& stacked = panel.AddComponent<Panel>();
    stacked.title = "leaderboard";
    screen.panel = Ref<GameObject>(&panel);

    GameObject& card = engine.CreateObject("Card", &panel);
    // Tall enough to cover the menu's buttons and title, down to the ad strip.
    card.transform().SetPosition(Vector3(360.0f, 640.0f, 0.0f));
    card.AddComponent<UIRect>(Vector2(640.0f, 1080.0f), kCardOrder);
    card.AddComponent<Image>(Color{0.1f, 0.1f, 0.16f, 1.0f}, "panel").cornerRadius = 32.0f;

    Line(engine, "Title", "LEADERBOARD", Vector3(360.0f, 1070.0f, 0.0f), Vector2(560.0f, 80.0f), 56.0f,
         Text::Align::Center, card)
        .SetBold(true);
    constexpr float kTop = 980.0f;
    constexpr float kStep = 62.0f;
    for (std::size_t i = 0; i < LeaderboardScreen::kShown; ++i) {
        // Rows run downwards: index 0 sits at 980, index 1 at 918, with 6 units between 56-high
        // rows. Index 9 would sit at 422, its lower edge at 394 just above the status line's top
        // at 392; index 10 would overlap that line.
        const float y = kTop - kStep * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        LeaderboardScreen::Row row;
        // The columns span x 80 to 140 for the rank, 160 to 480 for the name and 490 to 630 for
        // the score, inside the card's 40 to 680.
        row.rank = Ref<Text>(&Line(engine, "Rank " + n, "", Vector3(110.0f, y, 0.0f), Vector2(60.0f, 56.0f),
                                   38.0f, Text::Align::Right, card));
        row.name = Ref<Text>(&Line(engine, "Name " + n, "", Vector3(320.0f, y, 0.0f), Vector2(320.0f, 56.0f),
                                   38.0f, Text::Align::Left, card));
        row.score = Ref<Text>(&Line(engine, "Points " + n, "", Vector3(560.0f, y, 0.0f),
                                    Vector2(140.0f, 56.0f), 38.0f, Text::Align::Right, card));
        // Pushed from the top down, so index 0 in the screen's list is the row named with 1.
        screen.rows.push_back(row);
    }
    screen.playerLabel = Ref<Text>(&Line(engine, "Player", "", Vector3(360.0f, 330.0f, 0.0f), Vector2(560.0f, 56.0f),
                                         40.0f, Text::Align::Center, card));
    // Between the last row and the player's name: the rank and the scores being checked.
    Text& status = Line(engine, "Status", "", Vector3(360.0f, 376.0f, 0.0f), Vector2(560.0f, 32.0f), 28.0f,
                        Text::Align::Center, card);
    status.color = Color{0.75f, 0.8f, 0.95f, 1.0f};
    screen.statusLine = Ref<Text>(&status);

    // Spans x 100 to 350; the close button starts at 370, which leaves a gap of 20.
    GameObject& rename = RoundButton(engine, "rename", "RENAME", Vector3(225.0f, 240.0f, 0.0f),
                                     Color{0.3f, 0.75f, 0.45f, 1.0f}, Vector2(250.0f, 100.0f), kButtonOrder, &card);
    screen.Bind(rename.GetComponent<Button>()->onClick, &LeaderboardScreen::Rename);
    GameObject& close = RoundButton(engine, "close", "CLOSE", Vector3(495.0f, 240.0f, 0.0f),
                                    Color{0.98f, 0.62f, 0.25f, 1.0f}, Vector2(250.0f, 100.0f), kButtonOrder, &card);
    screen.Bind(close.GetComponent<Button>()->onClick, &LeaderboardScreen::Close);
    stacked.firstFocus = Ref<Button>(close.GetComponent<Button>());
    // AddRename hands back the Panel, so the RenamePanel is looked up on that same object.
    Panel& renamePanel = UiPanels::AddRename(engine);
    screen.renamePanel = Ref<RenamePanel>(renamePanel.gameObject().GetComponent<RenamePanel>());
    return parts;
}
}  // namespace LeaderboardPanel
