/*
 * Builds the shared panels and HUD pieces from a few common parts. MakeCard lays down a backdrop
 * with its Panel and a card, Line and CardButton hang text and buttons on that card, and OnClick
 * connects a button to the component that handles it. Each panel builder then hands its component
 * the texts it has to update, picks the first focused button, hides the root and returns the Panel
 * for the caller to open. A panel's layers are counted up from one base order, so whole panels
 * stack without mixing.
 */
#include "scenes/UiPanels.h"

#include <string>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "scenes/GameScenes.h"
#include "screens/FocusNavigator.h"
#include "screens/HelpPanel.h"
#include "screens/Notice.h"
#include "screens/Panel.h"
#include "screens/PausePanel.h"
#include "screens/RenamePanel.h"
#include "screens/SettingsPanel.h"
#include "screens/SoundKeys.h"

namespace UiPanels {
namespace {
// Fully opaque, so nothing behind the card shows through its text.
constexpr Color kCardColor{0.1f, 0.1f, 0.16f, 1.0f};
constexpr Color kGreen{0.3f, 0.75f, 0.45f, 1.0f};
constexpr Color kOrange{0.98f, 0.62f, 0.25f, 1.0f};
constexpr Color kBlue{0.36f, 0.55f, 0.95f, 1.0f};
constexpr Color kSoft{0.85f, 0.87f, 0.95f, 1.0f};

// Carries what the helpers need while a panel is being built. The pointers do not own anything, as
// the objects are created through the engine. From `base` the layers are: backdrop +0, card +1,
// lines and bars +2, buttons +3. Settings, at 110, therefore use 110 to 113 and stay over the
// pause panel's 100 to 103.
struct Card {
    Panel* panel = nullptr;
    GameObject* root = nullptr;
    GameObject* card = nullptr;
    int base = 0;
};

// The backdrop holds the Panel; the card sits on it. Built hidden.
Card MakeCard(Engine& engine, const char* name, const char* title, int base, Vector2 size, float centreY = 640.0f) {
    // The root is still active when this returns. Each builder calls SetActive(false) itself after
    // adding its parts, and a new panel has to do the same or it will be visible from the start.
    Card c;
    c.base = base;
    GameObject& root = engine.CreateObject(name);
    // Centred on the canvas and as large as it, so no edge is left uncovered.
    root.transform().SetPosition(Vector3(UIRect::kWidth * 0.5f, UIRect::kHeight * 0.5f, 0.0f));
    root.AddComponent<UIRect>(Vector2(UIRect::kWidth, UIRect::kHeight), base);
    root.AddComponent<Image>(Color{0.0f, 0.0f, 0.02f, GameScenes::kScrimAlpha});
    root.AddComponent<Button>().interactable = false;
    Panel& panel = root.AddComponent<Panel>();
    panel.title = title;
    GameObject& card = engine.CreateObject("Card", &root);
    card.transform().SetPosition(Vector3(360.0f, centreY, 0.0f));
    card.AddComponent<UIRect>(size, base + 1);
    Image& face = card.AddComponent<Image>(kCardColor, "panel");
    face.cornerRadius = 32.0f;
    face.edgeWidth = GameScenes::kButtonEdge;
    c.panel = &panel;
    c.root = &root;
    c.card = &card;
    return c;
}

// The box is 1.5 times the font size high, so size 38 gives 57. `at` is in canvas coordinates, not
// relative to the card. The Text is returned so that callers can recolour it or give it to a
// component that rewrites it.
Text& Line(Engine& engine, const Card& c, const char* name, const std::string& words, Vector3 at, float size,
           bool bold = false, Text::Align align = Text::Align::Center, float width = 560.0f) {
    GameObject& o = engine.CreateObject(name, c.card);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(Vector2(width, size * 1.5f), c.base + 2);
    Text& t = o.AddComponent<Text>(words, size);
    t.SetBold(bold);
    t.align = align;
    return t;
}

// Buttons sit one layer above lines and bars. The caption is on the same object as the Button,
// which is how the toggles below find their text again from the button alone.
Button& CardButton(Engine& engine, const Card& c, const char* name, const char* words, Vector3 at, Vector2 size,
                   Color face, float fontSize = 44.0f) {
    GameObject& o = engine.CreateObject(name, c.card);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(size, c.base + 3);
    Image& image = o.AddComponent<Image>(face, "button");
    image.cornerRadius = 22.0f;
    image.edgeWidth = GameScenes::kButtonEdge;
    o.AddComponent<Text>(words, fontSize).SetBold(true);
    return o.AddComponent<Button>();
}

// The listener does the binding, so the connection ends with it. T is deduced from both the
// listener and the method, so the method must be declared in the listener's own class; a pointer
// to an inherited one has the base's type and would not compile.
template <class T>
void OnClick(T& listener, Button& button, void (T::*method)()) {
    listener.Bind(button.onClick, method);
}
}  // namespace

// Both pointers may be null: the menu passes no pause panel, and the play scene no first focus.
// The ring is a separate object, so it can be placed around whichever button has focus.
void AddFocus(Engine& engine, Button* firstFocus, Panel* pausePanel, bool quitOnBack) {
    GameObject& ringObject = engine.CreateObject("FocusRing");
    ringObject.AddComponent<UIRect>(Vector2(100.0f, 100.0f), 0);
    Image& ring = ringObject.AddComponent<Image>(Color{1.0f, 0.9f, 0.2f, 1.0f}, "button");
    ring.edgeWidth = 2.0f;
    // Nothing is focused while the scene is being built, so the ring starts switched off; the
    // navigator gets a reference to it.
    ring.enabled = false;
    GameObject& o = engine.CreateObject("FocusNavigator");
    FocusNavigator& navigator = o.AddComponent<FocusNavigator>();
    navigator.firstFocus = Ref<Button>(firstFocus);
    navigator.pausePanel = Ref<Panel>(pausePanel);
    navigator.quitOnBack = quitOnBack;
    navigator.ring = Ref<Image>(&ring);
}

void AddNotice(Engine& engine, Vector3 at, float width) {
    GameObject& o = engine.CreateObject("Notice");
    o.transform().SetPosition(at);
    // Order 200 is above the highest panel layer, the settings buttons at 113, so a notice stays
    // readable while a panel is open.
    o.AddComponent<UIRect>(Vector2(width, 48.0f), 200);
    Text& text = o.AddComponent<Text>("", 32.0f);
    text.SetBold(true);
    text.color = Color{1.0f, 0.92f, 0.6f, 1.0f};
    text.enabled = false;
    o.AddComponent<Notice>().text = Ref<Text>(&text);
}

Button& AddIconButton(Engine& engine, const char* name, const char* glyph, Vector3 at, int order) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(Vector2(84.0f, 84.0f), order);
    Image& image = o.AddComponent<Image>(kBlue, "button");
    // Half of the 84 side, which turns the square into a circle. Change both together.
    image.cornerRadius = 42.0f;
    image.edgeWidth = GameScenes::kButtonEdge;
    o.AddComponent<Text>(glyph, 46.0f).SetBold(true);
    return o.AddComponent<Button>();
}

void AddSoundButton(Engine& engine, Vector3 at) {
    Button& button = AddIconButton(engine, "sound", "\xE2\x99\xAA", at);  // a note
    GameObject& markObject = engine.CreateObject("Muted", &button.gameObject());
    markObject.transform().SetPosition(at);
    // Same place, size and order as the button it marks, so the cross stays under the panels just
    // as the button does.
    markObject.AddComponent<UIRect>(Vector2(84.0f, 84.0f), kHudOrder);
    Text& mark = markObject.AddComponent<Text>("\xE2\x9C\x95", 60.0f);  // a cross over the note
    mark.SetBold(true);
    mark.color = Color{1.0f, 0.3f, 0.3f, 1.0f};
    mark.enabled = false;
    // Sits on the button's own object and handles both the click and the keys, so there is one
    // place that sets the cross.
    SoundKeys& keys = button.gameObject().AddComponent<SoundKeys>();
    keys.mutedMark = Ref<Text>(&mark);
    OnClick(keys, button, &SoundKeys::ToggleMute);
}

Panel& AddSettings(Engine& engine) {
    const Card c = MakeCard(engine, "SettingsPanel", "settings", kSettingsOrder, Vector2(640.0f, 960.0f));
    SettingsPanel& settings = c.root->AddComponent<SettingsPanel>();
    Line(engine, c, "Title", "SETTINGS", Vector3(360.0f, 1060.0f, 0.0f), 56.0f, true);
    // The bars' left edge is given to the panel as well as used for the layout, so both agree on
    // where a bar begins. The minus buttons end at 140 + 42 = 182, which leaves 28 units before
    // it.
    constexpr float kBarLeft = 210.0f;
    settings.barLeft = kBarLeft;
    // Builds one volume row and fills in two of the panel's fields through the reference
    // parameters. The label starts empty, as its words depend on the current setting.
    const auto slider = [&](const char* prefix, float labelY, Ref<Text>& label, Ref<Image>& fill,
                            void (SettingsPanel::*down)(), void (SettingsPanel::*up)()) {
        label = Ref<Text>(&Line(engine, c, prefix, "", Vector3(360.0f, labelY, 0.0f), 38.0f, true));
        // The bar and its two buttons sit 75 below the label: 970 gives 895 for sound, and 800
        // gives 725 for music.
        const float y = labelY - 75.0f;
        GameObject& back = engine.CreateObject(std::string(prefix) + " Bar", c.card);
        // Positions are centres, so half the width is added to make the track begin exactly at
        // kBarLeft.
        back.transform().SetPosition(Vector3(kBarLeft + SettingsPanel::kBarWidth * 0.5f, y, 0.0f));
        back.AddComponent<UIRect>(Vector2(SettingsPanel::kBarWidth, 28.0f), c.base + 2);
        back.AddComponent<Image>(Color{0.25f, 0.26f, 0.34f, 1.0f}, "button").cornerRadius = 14.0f;
        GameObject& fillObject = engine.CreateObject(std::string(prefix) + " Level", c.card);
        // Starts centred on the left edge at full width, not lined up with the track. The panel
        // has this image and barLeft, which it needs to fit the bar to the volume.
        fillObject.transform().SetPosition(Vector3(kBarLeft, y, 0.0f));
        fillObject.AddComponent<UIRect>(Vector2(SettingsPanel::kBarWidth, 28.0f), c.base + 2);
        Image& image = fillObject.AddComponent<Image>(kOrange, "button");
        image.cornerRadius = 14.0f;
        fill = Ref<Image>(&image);
        const std::string lower(prefix);
        // The joined name is a temporary string. It lives until the end of the statement, so the
        // pointer stays valid for the whole call.
        OnClick(settings, CardButton(engine, c, (lower + " down").c_str(), "-", Vector3(140.0f, y, 0.0f), Vector2(84.0f, 84.0f), kBlue, 52.0f), down);
        OnClick(settings, CardButton(engine, c, (lower + " up").c_str(), "+", Vector3(580.0f, y, 0.0f), Vector2(84.0f, 84.0f), kBlue, 52.0f), up);
    };
    slider("sound", 970.0f, settings.soundLabel, settings.soundBar, &SettingsPanel::SoundDown, &SettingsPanel::SoundUp);
    slider("music", 800.0f, settings.musicLabel, settings.musicBar, &SettingsPanel::MusicDown, &SettingsPanel::MusicUp);
    // The caption starts blank, and the panel keeps a reference to it so that it can show the
    // current state after each press.
    const auto toggle = [&](const char* name, float y, Ref<Text>& label, void (SettingsPanel::*method)()) {
        Button& b = CardButton(engine, c, name, "", Vector3(360.0f, y, 0.0f), Vector2(520.0f, 90.0f), kBlue, 36.0f);
        label = Ref<Text>(b.gameObject().GetComponent<Text>());
        OnClick(settings, b, method);
    };
    toggle("mute", 590.0f, settings.muteLabel, &SettingsPanel::ToggleMute);
    toggle("fullscreen", 480.0f, settings.fullscreenLabel, &SettingsPanel::ToggleFullscreen);
    toggle("motion", 370.0f, settings.motionLabel, &SettingsPanel::ToggleReducedMotion);
    Button& close = CardButton(engine, c, "settings close", "CLOSE", Vector3(360.0f, 240.0f, 0.0f), Vector2(300.0f, 96.0f), kOrange);
    OnClick(settings, close, &SettingsPanel::Close);
    c.panel->holdsBoard = true;
    c.panel->firstFocus = Ref<Button>(&close);
    // Hidden last, when all children are in place; hiding the root takes the whole panel with it.
    c.root->SetActive(false);
    return *c.panel;
}

Panel& AddHelp(Engine& engine, bool firstStart) {
    // The component has an object of its own, separate from the panel's root. The root is made
    // inactive below, while this object stays active and can open the panel on the first start.
    GameObject& helpObject = engine.CreateObject("Help");
    HelpPanel& help = helpObject.AddComponent<HelpPanel>();
    help.showOnFirstStart = firstStart;
    const Card c = MakeCard(engine, "HelpPanel", "help", kHelpOrder, Vector2(660.0f, 1060.0f));
    help.panel = Ref<Panel>(c.panel);
    Line(engine, c, "Title", "HOW TO PLAY", Vector3(360.0f, 1110.0f, 0.0f), 54.0f, true);
    struct Row {
        const char* words;
        bool heading;
    };
    // Rows appear in this order. A heading after the first takes 66 units of height and a plain
    // row 46.
    static constexpr Row kRows[] = {
        {"Swipe diagonally", true},
        {"The piece slides over empty cells", false},
        {"and pushes every block in its way.", false},
        {"Fill a row or a column", true},
        {"It explodes and leaves pickups:", false},
        {"gold orb +1, red gem +5,", false},
        {"blue gem +10 and 10 GEMS", false},
        {"Keys", true},
        {"W \xE2\x86\x96  D \xE2\x86\x97  A \xE2\x86\x99  S \xE2\x86\x98  (keypad 7 9 1 3)", false},
        {"P pause, M mute, Tab and Enter buttons", false},
        {"Gamepad", true},
        {"Stick or D-pad diagonally slides", false},
        {"A press, B back, Start pause", false},
    };
    // Runs down the card from the top. The first heading is at 1020, its two rows at 968 and 922,
    // and the next heading at 922 - 46 - 14 = 862. The last of the 13 rows lands at 402, with its
    // box ending at 378. CLOSE reaches up to 238, so about 140 units remain for more rows.
    float y = 1020.0f;
    int n = 0;
    for (const Row& row : kRows) {
        // Extra space before a heading, except the first, which has no group above it. This reads
        // `n` before the row is counted below.
        if (row.heading && n > 0) y -= 14.0f;
        // Counting up here gives every row its own object name, from "Help 1" to "Help 13".
        Text& t = Line(engine, c, ("Help " + std::to_string(++n)).c_str(), row.words, Vector3(360.0f, y, 0.0f),
                       row.heading ? 38.0f : 32.0f, row.heading);
        if (row.heading) t.color = Color{1.0f, 0.85f, 0.4f, 1.0f};
        else t.color = kSoft;
        y -= row.heading ? 52.0f : 46.0f;
    }
    Button& close = CardButton(engine, c, "help close", "CLOSE", Vector3(360.0f, 190.0f, 0.0f), Vector2(300.0f, 96.0f), kOrange);
    OnClick(help, close, &HelpPanel::Close);
    c.panel->holdsBoard = true;
    c.panel->firstFocus = Ref<Button>(&close);
    c.root->SetActive(false);
    return *c.panel;
}

Panel& AddPause(Engine& engine, Panel& settings) {
    const Card c = MakeCard(engine, "PausePanel", "pause", kPauseOrder, Vector2(540.0f, 760.0f));
    PausePanel& pause = c.root->AddComponent<PausePanel>();
    // Settings must already exist. Their higher order lets them open on top of this panel without
    // closing it.
    pause.settingsPanel = Ref<Panel>(&settings);
    Line(engine, c, "Title", "PAUSED", Vector3(360.0f, 920.0f, 0.0f), 80.0f, true);
    // One size for all four buttons. They are 120 apart and 96 high, which leaves 24 between
    // neighbours.
    const Vector2 size(420.0f, 96.0f);
    Button& resume = CardButton(engine, c, "pause resume", "RESUME", Vector3(360.0f, 790.0f, 0.0f), size, kGreen);
    OnClick(pause, resume, &PausePanel::Resume);
    Button& sound = CardButton(engine, c, "pause sound", "SOUND: ON", Vector3(360.0f, 670.0f, 0.0f), size, kBlue);
    // "SOUND: ON" is only the starting text; the panel keeps this reference to change it.
    pause.soundLabel = Ref<Text>(sound.gameObject().GetComponent<Text>());
    OnClick(pause, sound, &PausePanel::ToggleSound);
    OnClick(pause, CardButton(engine, c, "pause settings", "SETTINGS", Vector3(360.0f, 550.0f, 0.0f), size, kBlue),
            &PausePanel::OpenSettings);
    OnClick(pause, CardButton(engine, c, "pause quit", "QUIT TO MENU", Vector3(360.0f, 430.0f, 0.0f), size, kOrange),
            &PausePanel::QuitToMenu);
    Text& hint = Line(engine, c, "Hint", "P, Esc or Start to resume", Vector3(360.0f, 330.0f, 0.0f), 30.0f);
    hint.color = kSoft;
    c.panel->holdsBoard = true;
    // RESUME has the first focus, so confirming at once goes back to the game rather than leaving
    // it.
    c.panel->firstFocus = Ref<Button>(&resume);
    c.root->SetActive(false);
    return *c.panel;
}

Panel& AddRename(Engine& engine) {
    const Card c = MakeCard(engine, "RenamePanel", "rename", kRenameOrder, Vector2(600.0f, 440.0f));
    RenamePanel& rename = c.root->AddComponent<RenamePanel>();
    Line(engine, c, "Title", "YOUR NAME", Vector3(360.0f, 790.0f, 0.0f), 50.0f, true);
    GameObject& box = engine.CreateObject("Field Box", c.card);
    box.transform().SetPosition(Vector3(360.0f, 690.0f, 0.0f));
    // The box shares its order with the typed text on top of it and is created first. Keep the two
    // in this sequence.
    box.AddComponent<UIRect>(Vector2(520.0f, 80.0f), c.base + 2);
    Image& boxFace = box.AddComponent<Image>(Color{0.03f, 0.03f, 0.06f, 1.0f}, "button");
    boxFace.cornerRadius = 12.0f;
    boxFace.edgeWidth = 2.0f;
    // At 500 wide, the text stays 10 units inside the 520 box on each side. It starts empty, and
    // the rename component fills it.
    rename.field = Ref<Text>(&Line(engine, c, "Field", "", Vector3(360.0f, 690.0f, 0.0f), 42.0f, true, Text::Align::Center, 500.0f));
    Text& hint = Line(engine, c, "Hint", "Type a name: Enter keeps it, Esc cancels", Vector3(360.0f, 610.0f, 0.0f), 26.0f);
    hint.color = kSoft;
    // OK covers 110 to 340 across and CANCEL 380 to 610, an even pair around the card's centre at
    // 360.
    Button& ok = CardButton(engine, c, "rename ok", "OK", Vector3(225.0f, 510.0f, 0.0f), Vector2(230.0f, 90.0f), kGreen);
    OnClick(rename, ok, &RenamePanel::Keep);
    OnClick(rename, CardButton(engine, c, "rename cancel", "CANCEL", Vector3(495.0f, 510.0f, 0.0f), Vector2(230.0f, 90.0f), kOrange),
            &RenamePanel::Cancel);
    // Of the panels built here, only this one is marked for typing. It leaves holdsBoard at its
    // default, while settings, help and pause set it.
    c.panel->textEntry = true;
    c.panel->firstFocus = Ref<Button>(&ok);
    c.root->SetActive(false);
    return *c.panel;
}
}  // namespace UiPanels
