// The panels of both scenes as a player meets them with keys and a gamepad: Esc backs out
// of them in order and never quits from one, the focus walks each screen's buttons and
// presses them, the help opens by itself on the first start only, and the settings outlive
// the program.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/headless/RecordingAudio.h"
#include "devices/local/LocalGamesService.h"
#include "input/SwipeControl.h"
#include "platform/AppControl.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"
#include "screens/ContinueMenu.h"
#include "screens/FocusNavigator.h"
#include "screens/Panel.h"
#include "screens/PausePanel.h"
#include "services/PlayerSettings.h"
#include "support/KeyInput.h"
#include "support/Recorder.h"
#include "support/RunShunt.h"

namespace {
// Fixture for both scenes: a whole engine driven frame by frame, with the local games service and
// an audio device that records. Its members are public because the lambdas in FocusCase reach into
// the fixture from outside.
class PanelFlowTest : public ::testing::Test {
public:
    // An empty data folder here; PanelRestartTest starts the engine a second time on a real one.
    PanelFlowTest() { Start({}); }
    ~PanelFlowTest() override {
        engine.reset();
        Log::SetQuiet(false);
    }

    // Callable again in mid-test to stand for a restart. The old engine goes before the old
    // service, since it was given a pointer to it; the new service comes after the new engine,
    // since it is built from that engine's settings and data folder. The audio device is not
    // replaced, so its recording runs on across restarts.
    void Start(std::filesystem::path dataDir) {
        Log::SetQuiet(true);
        engine.reset();
        service.reset();
        engine.emplace(EngineOptions{7, std::move(dataDir)});
        service.emplace(engine->settings(), engine->DataDir());
        engine->SetGamesService(&*service);
        engine->SetAudioDevice(&audio);
        RegisterGameScenes(*engine);
    }
    Engine& e() { return *engine; }

    // helpSeen decides whether the flag is written before the scene loads. Passing false does not
    // clear a flag already stored, which is what lets the restart test call Menu(false) and find
    // no help panel.
    void Menu(bool helpSeen) {
        if (helpSeen) e().settings().SetInt("help_seen", 1);
        e().LoadSceneNow("Scenes/MainMenu");
        StepFrames(e(), 3);
    }
    // The play scene, past its countdown: the board takes swipes.
    void Play() {
        e().LoadSceneNow("Scenes/Play");
        // Gives the countdown at most 480 frames. Swipe() looks the control up afresh each time
        // and may return null, so it is tested before `enable` is read.
        for (int i = 0; i < 60 * 8 && !(Swipe() && Swipe()->enable); ++i) StepFrames(e(), 1);
        ASSERT_TRUE(Swipe() && Swipe()->enable);
        // Bound after the countdown, so `swiped` starts from the moment the board is live.
        swipes = Swipe()->onSwipe.Bind([this](SwipeDirection) { ++swiped; });
    }
    SwipeControl* Swipe() { return e().FindObjectOfType<SwipeControl>(); }
    // Presses the button directly, without pointer, key or focus, then runs one frame so that the
    // effect shows. The null check has to be an ASSERT, because the next line dereferences the
    // object.
    void Click(const char* name) {
        GameObject* o = e().Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->GetComponent<Button>()->Click();
        StepFrames(e(), 1);
    }
    // Up to four tries, as one click need not be enough to open the panel. Each try gets four
    // frames: one inside Click() and three here.
    void OpenLeaderboard() {
        for (int i = 0; i < 4 && !Open("leaderboard"); ++i) {
            Click("leaderboard");
            StepFrames(e(), 3);
        }
        ASSERT_TRUE(Open("leaderboard"));
    }
    // The titles of the open panels, bottom first.
    std::vector<std::string> Stack() {
        std::vector<std::string> out;
        for (Panel* p : Panel::OpenPanels(e())) out.push_back(p->title);
        return out;
    }
    // True for a panel anywhere in the stack, even with another one on top of it.
    bool Open(const std::string& title) {
        for (const std::string& t : Stack())
            if (t == title) return true;
        return false;
    }
    // Quitting is a flag that the test reads; the engine can still be stepped after it is set.
    bool Quit() { return e().State<AppControl>().quit; }
    // Names in the order the navigator offers them, which is the order Tab is expected to follow.
    // The scene must hold a FocusNavigator, as the lookup is not checked.
    std::vector<std::string> FocusOrder() {
        std::vector<std::string> out;
        for (Button* b : e().FindObjectOfType<FocusNavigator>()->Candidates()) out.push_back(b->gameObject().name());
        return out;
    }
    // An empty string means that no button has the focus.
    std::string Focused() {
        Button* b = e().FindObjectOfType<FocusNavigator>()->Focused();
        return b ? b->gameObject().name() : "";
    }

    RecordingAudio audio;
    std::optional<LocalGamesService> service;
    std::optional<Engine> engine;
    // Keeps the binding made in Play() beyond that call; another Play() replaces it.
    Subscription swipes;
    int swiped = 0;
};

// Takes one panel away per key press and checks the quit flag along the way, so that the last Esc
// is the first one to meet an empty stack.
TEST_F(PanelFlowTest, EscOnTheMenuClosesTheTopmostPanelFirstAndQuitsOnlyFromTheBareMenu) {
    Menu(/*helpSeen=*/false);
    EXPECT_EQ(Stack(), std::vector<std::string>{"help"}) << "the first start shows how to play";
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Quit());

    Click("settings");
    EXPECT_EQ(Stack(), std::vector<std::string>{"settings"});
    PressKeys(e(), {KeyCode::PadB});  // a gamepad's B backs out the same way
    EXPECT_TRUE(Stack().empty());

    OpenLeaderboard();
    Click("rename");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"leaderboard", "rename"}));
    // With two panels open, one Esc must take the upper one alone.
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_EQ(Stack(), std::vector<std::string>{"leaderboard"});
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(service->LeaderboardRequested()) << "Esc is the leaderboard's CLOSE";
    // Time for a request that was still pending to bring the panel back.
    StepFrames(e(), 3);
    EXPECT_TRUE(Stack().empty()) << "and it does not open again by itself";
    EXPECT_FALSE(Quit()) << "no Esc so far was on the bare menu";

    PressKeys(e(), {KeyCode::Escape});
    EXPECT_TRUE(Quit());
}

TEST_F(PanelFlowTest, InPlayEscPausesAndBacksOutOfSettingsThenPauseAndTheGameGoesOn) {
    Menu(true);
    Play();
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_EQ(Stack(), std::vector<std::string>{"pause"});
    EXPECT_TRUE(PausePanel::Paused(e()));
    EXPECT_EQ(e().time().timeScale(), 0.0f);
    // Read after the pause has taken hold, so the comparison below can be exact: a stopped clock
    // adds nothing at all, not even a rounding error.
    const double frozen = e().time().timePrecise();
    PressKeys(e(), {KeyCode::W});
    StepFrames(e(), 30);
    EXPECT_EQ(swiped, 0) << "the paused board takes no swipes";
    EXPECT_EQ(e().time().timePrecise(), frozen) << "the game's clock stands";

    Click("pause settings");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"pause", "settings"}));
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_EQ(Stack(), std::vector<std::string>{"pause"});
    PressKeys(e(), {KeyCode::Escape});
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Quit());
    EXPECT_EQ(e().ActiveScene(), "Scenes/Play");
    EXPECT_EQ(e().time().timeScale(), 1.0f);
    // The same key that did nothing under the pause now gives a swipe. The total of 1 also shows
    // that the earlier press was not saved up and delivered on resuming.
    PressKeys(e(), {KeyCode::W});
    EXPECT_EQ(swiped, 1);

    // P, Start and the window losing focus pause too; P and Start resume, focus coming back
    // does nothing by itself.
    for (int key : {KeyCode::P, KeyCode::PadStart, KeyCode::FocusLost}) {
        SCOPED_TRACE(key);
        PressKeys(e(), {key});
        EXPECT_EQ(Stack(), std::vector<std::string>{"pause"});
        // Losing the focus while already paused must neither stack a second pause panel nor close
        // the first.
        PressKeys(e(), {KeyCode::FocusLost});
        EXPECT_EQ(Stack(), std::vector<std::string>{"pause"});
        // FocusLost cannot undo itself, so that round is ended with P. For P the sequence is P
        // opens, FocusLost changes nothing, P closes.
        PressKeys(e(), {key == KeyCode::FocusLost ? KeyCode::P : key});
        EXPECT_TRUE(Stack().empty());
    }

    // Quit to menu leaves the game for the menu, marked for the window to keep resumable.
    PressKeys(e(), {KeyCode::Escape});
    Click("pause quit");
    StepFrames(e(), 2);
    EXPECT_EQ(e().ActiveScene(), "Scenes/MainMenu");
    // Read after the menu scene has loaded, so the mark has to outlive the play scene.
    EXPECT_TRUE(PausePanel::State(e()).quitToMenu);
    EXPECT_EQ(e().time().timeScale(), 1.0f);
    EXPECT_FALSE(SwipeControl::held(e())) << "nothing of the pause is left over";
}

// Each screen: the buttons the focus walks (top to bottom, left to right), where it starts,
// and what pressing a key there does.
struct FocusCase {
    // Also the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Receives the fixture as an argument, because the cases are built outside any test and have
    // no fixture of their own to capture.
    std::function<void(PanelFlowTest&)> reach;
    std::vector<std::string> order;
    // Must be one of `order`, though not necessarily its first entry: the menu starts on "start",
    // the fifth of six.
    std::string first;
    std::vector<int> keys;  // pressed one per frame after reaching the screen
    // Checked two frames after the last key, on the state the pressed button leaves behind.
    std::function<bool(PanelFlowTest&)> pressed;
};

class PanelFocusTest : public PanelFlowTest, public ::testing::WithParamInterface<FocusCase> {};

// One body for every screen: reach it, compare the ring, go round it, then press the case's keys.
// The walk ends where it began, so `keys` can be written as if the screen had just opened.
TEST_P(PanelFocusTest, TheFocusWalksTheScreensButtonsAndPressesThem) {
    const FocusCase& c = GetParam();
    c.reach(*this);
    EXPECT_EQ(FocusOrder(), c.order);
    EXPECT_EQ(Focused(), c.first);
    // Tab walks the whole ring and comes back; Shift+Tab goes back one.
    for (std::size_t i = 0; i < c.order.size(); ++i) PressKeys(e(), {KeyCode::Tab});
    EXPECT_EQ(Focused(), c.first);
    // Down has to undo Shift+Tab, also across the ends of the ring. On the continue offer
    // Shift+Tab wraps from "continue" back to "nothanks", and Down wraps forward to "continue"
    // again.
    PressKeys(e(), {KeyCode::BackTab});
    PressKeys(e(), {KeyCode::Down});
    EXPECT_EQ(Focused(), c.first);
    for (int key : c.keys) PressKeys(e(), {key});
    StepFrames(e(), 2);
    EXPECT_TRUE(c.pressed(*this));
}

const std::vector<std::string> kMenuButtons{"sound", "settings", "help", "leaderboard", "start", "rate"};
// The focus starts on the last entry, so a single Tab wraps round to "sound down"; pressing that
// takes the volume from 100 to 90.
const std::vector<std::string> kSettingsButtons{"sound down", "sound up", "music down", "music up", "mute",
                                                "fullscreen", "motion", "settings close"};

// The cases vary the key that presses as well as the screen: Enter, Space and the gamepad's A must
// all work. On the leaderboard Left goes from "close" to "rename" and Enter opens the rename
// panel; on the continue offer Down goes to "nothanks" and Enter sets the menu's `load`.
INSTANTIATE_TEST_SUITE_P(
    Screens, PanelFocusTest,
    ::testing::Values(
        FocusCase{"menu", [](PanelFlowTest& t) { t.Menu(true); }, kMenuButtons, "start", {KeyCode::Enter},
                  [](PanelFlowTest& t) { return !t.e().Find("start")->GetComponent<Button>()->interactable; }},
        FocusCase{"help", [](PanelFlowTest& t) { t.Menu(false); }, {"help close"}, "help close", {KeyCode::Space},
                  [](PanelFlowTest& t) { return t.Stack().empty(); }},
        FocusCase{"settings", [](PanelFlowTest& t) { t.Menu(true); t.Click("settings"); }, kSettingsButtons,
                  "settings close", {KeyCode::Tab, KeyCode::PadA},  // round to "sound down"
                  [](PanelFlowTest& t) { return PlayerSettings::Of(t.e()).soundVolume() == 90; }},
        FocusCase{"leaderboard", [](PanelFlowTest& t) { t.Menu(true); t.OpenLeaderboard(); }, {"rename", "close"},
                  "close", {KeyCode::Left, KeyCode::Enter},
                  [](PanelFlowTest& t) { return t.Stack() == (std::vector<std::string>{"leaderboard", "rename"}); }},
        FocusCase{"pause", [](PanelFlowTest& t) { t.Menu(true); t.Play(); PressKeys(t.e(), {KeyCode::P}); },
                  {"pause resume", "pause sound", "pause settings", "pause quit"}, "pause resume", {KeyCode::Enter},
                  [](PanelFlowTest& t) { return t.Stack().empty() && t.e().time().timeScale() == 1.0f; }},
        FocusCase{"continue",
                  [](PanelFlowTest& t) {
                      t.Menu(true);
                      t.Play();
                      // Shown by a direct call, which spares the case from having to lose a game
                      // first.
                      t.e().Find("ContinueMenu")->GetComponent<ContinueMenu>()->Show();
                      StepFrames(t.e(), 1);
                  },
                  {"continue", "nothanks"}, "continue", {KeyCode::Down, KeyCode::Enter},
                  [](PanelFlowTest& t) { return t.e().Find("ContinueMenu")->GetComponent<ContinueMenu>()->load; }}),
    [](const auto& info) { return std::string(info.param.name); });

class PanelRestartTest : public PanelFlowTest {
protected:
    // `dir_` is initialised before this body runs, so its path exists by now. The engine that the
    // base constructor started is thrown away here.
    PanelRestartTest() { Start(dir_.path); }
    TempDir dir_;
};

// Changes settings through panel and key, starts the engine again on the same folder and reads
// them back. Every value checked afterwards differs from its starting one, so defaults could not
// pass for saved settings.
TEST_F(PanelRestartTest, TheHelpOpensOnTheFirstStartOnlyAndTheSettingsSurviveARestart) {
    Menu(false);
    EXPECT_EQ(Stack(), std::vector<std::string>{"help"});
    PressKeys(e(), {KeyCode::Escape});
    Click("settings");
    // Three steps of 10 take the sound from 100 to 70, and the Minus key below takes it to 60. One
    // step takes the music to 90.
    for (const char* b : {"sound down", "sound down", "sound down", "music down", "mute", "motion"}) Click(b);
    PressKeys(e(), {KeyCode::Minus});  // the key and the panel change the same setting
    const PlayerSettings& before = PlayerSettings::Of(e());
    EXPECT_EQ(before.soundVolume(), 60);

    // The first engine is destroyed before the second is built, so the values can come from the
    // folder alone. `before` belonged to the first and must not be read from here on, hence the
    // new lookup for `after`.
    Start(dir_.path);  // the program again, on the same data folder
    Menu(false);
    EXPECT_TRUE(Stack().empty()) << "the help opened once, on the first start";
    const PlayerSettings& after = PlayerSettings::Of(e());
    EXPECT_EQ(after.soundVolume(), 60);
    EXPECT_EQ(after.musicVolume(), 90);
    EXPECT_TRUE(after.muted());
    EXPECT_TRUE(after.reducedMotion());
    Click("help");
    EXPECT_EQ(Stack(), std::vector<std::string>{"help"}) << "the ? button still opens it";
}

TEST_F(PanelFlowTest, TheFullscreenChoiceAsksTheWindowAndIsRemembered) {
    Menu(true);
    Click("settings");
    // A reference, so the checks after the click see the state as it is then.
    const AppControl& app = e().State<AppControl>();
    // Opening the panel must not count as a request; the click on the button has to make it.
    EXPECT_FALSE(app.fullscreenChanged);
    Click("fullscreen");
    EXPECT_TRUE(app.fullscreen);
    EXPECT_TRUE(app.fullscreenChanged) << "the window is asked to follow";
    // The fallback is 0, so a 1 can come from a stored value and nothing else.
    EXPECT_EQ(e().settings().GetInt("fullscreen", 0), 1);
    EXPECT_EQ(e().Find("fullscreen")->GetComponent<Text>()->text(), "FULLSCREEN: ON");
}
}  // namespace
