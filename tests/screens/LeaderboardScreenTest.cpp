#include "screens/LeaderboardScreen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devices/local/LocalGamesService.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/AppControl.h"
#include "scenes/LeaderboardPanel.h"
#include "scenes/UiPanels.h"
#include "screens/RenamePanel.h"
#include "support/KeyInput.h"
#include "support/Recorder.h"

namespace {
// The menu's leaderboard pieces over the local games service, as the app runs them.
class LeaderboardScreenTest : public ::testing::Test {
protected:
    LeaderboardScreenTest() {
        Log::SetQuiet(true);
        service.emplace(engine.settings(), engine.DataDir());
        engine.SetGamesService(&*service);
    }
    ~LeaderboardScreenTest() override { Log::SetQuiet(false); }

    void Build() {
        parts = LeaderboardPanel::Build(engine);
        UiPanels::AddFocus(engine, nullptr, nullptr, /*quitOnBack=*/true);  // the keys, as on the menu
        StepFrames(engine, 3);  // started and signed in
    }
    // Scores as `name` posted them, straight to the service.
    void Posted(const std::string& name, const std::vector<int>& scores) {
        if (!service->IsSignedIn()) {
            service->SignIn({});
            StepFrames(engine, 2);
        }
        const std::string before = service->PlayerName();
        service->SetPlayerName(name);
        for (int s : scores) service->ReportScore(s, "board", {});
        StepFrames(engine, 2);
        service->SetPlayerName(before);
    }
    void Press(const char* button) {
        GameObject* o = engine.Find(button);
        ASSERT_NE(o, nullptr) << button;
        o->GetComponent<Button>()->Click();
        StepFrames(engine, 1);
    }
    struct Shown {
        std::vector<std::string> lines;  // "rank name score"
        std::vector<bool> own;
    };
    Shown Rows() const {
        Shown shown;
        for (const LeaderboardScreen::Row& row : parts.screen->rows) {
            shown.lines.push_back(row.rank->text() + " " + row.name->text() + " " + row.score->text());
            shown.own.push_back(row.name->color == parts.screen->ownColor);
            // The three parts of a line are one colour.
            EXPECT_EQ(row.rank->color, row.name->color);
            EXPECT_EQ(row.score->color, row.name->color);
        }
        return shown;
    }

    std::optional<LocalGamesService> service;  // outlives the engine, as in the app
    Engine engine;
    LeaderboardPanel::Parts parts;
};

TEST_F(LeaderboardScreenTest, ListsTheBestTenWithThePlayersOwnHighlighted) {
    Posted("Player", {5, 40, 120, 7, 300, 55});
    Posted("Ada", {90, 1, 150, 60, 20, 130});
    Build();
    ASSERT_FALSE(parts.screen->IsOpen());
    Press("leaderboard");
    StepFrames(engine, 1);
    ASSERT_TRUE(parts.screen->IsOpen());
    const Shown shown = Rows();
    EXPECT_EQ(shown.lines, (std::vector<std::string>{"1 Player 300", "2 Ada 150", "3 Ada 130", "4 Player 120",
                                                     "5 Ada 90", "6 Ada 60", "7 Player 55", "8 Player 40",
                                                     "9 Ada 20", "10 Player 7"}));
    EXPECT_EQ(shown.own, (std::vector<bool>{true, false, false, true, false, false, true, true, false, true}));
    EXPECT_EQ(engine.Find("Player")->GetComponent<Text>()->text(), "You: Player");
}

TEST_F(LeaderboardScreenTest, RenameMovesTheHighlightAndCloseHidesThePanelUntilAskedAgain) {
    Posted("Player", {30});
    Posted("Ada", {50});
    Build();
    Press("leaderboard");
    StepFrames(engine, 1);
    EXPECT_EQ(Rows().own, (std::vector<bool>{false, true, false, false, false, false, false, false, false, false}));

    Press("rename");  // the field opens with "Player"; typed over with "Ada" and kept
    TypeText(engine, "Ada");
    PressKeys(engine, {KeyCode::Enter});
    EXPECT_EQ(service->PlayerName(), "Ada");
    EXPECT_EQ(Rows().own, (std::vector<bool>{true, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(engine.Find("Player")->GetComponent<Text>()->text(), "You: Ada");

    Press("close");
    StepFrames(engine, 2);
    EXPECT_FALSE(parts.screen->IsOpen());
    EXPECT_FALSE(service->LeaderboardRequested());

    // A score posted meanwhile is there when it opens again.
    service->ReportScore(70, "board", {});
    StepFrames(engine, 2);
    Press("leaderboard");
    StepFrames(engine, 1);
    ASSERT_TRUE(parts.screen->IsOpen());
    EXPECT_EQ(Rows().lines.front(), "1 Ada 70");
}

// The rename field, driven by keys as a player types: what Enter keeps, what Esc and CANCEL
// leave alone, and the limits of a name.
TEST_F(LeaderboardScreenTest, TheRenameFieldKeepsWithEnterAndCancelsWithEscOrCancel) {
    Build();
    service->SetPlayerName("Zed");
    Press("leaderboard");
    StepFrames(engine, 1);
    const auto field = [this] { return engine.Find("Field")->GetComponent<Text>()->text(); };
    const auto renameOpen = [this] { return engine.Find("RenamePanel")->activeSelf(); };

    struct Step {
        const char* what;
        std::vector<int> keys;     // pressed in one frame after the field opened
        std::string typed;         // typed after them, in one more frame
        bool enter;                // Enter at the end (else Esc)
        std::string expectedName;  // the service's name afterwards
    };
    const Step steps[] = {
        {"the first key typed replaces the name, Enter keeps", {}, "Zeda", true, "Zeda"},
        {"Backspace clears it, then typed and cancelled", {KeyCode::Backspace}, "Bo", false, "Zeda"},
        {"cleared to nothing keeps the old name", {KeyCode::Backspace}, "", true, "Zeda"},
        {"Backspace after typing takes one back", {}, "Zedx", true, "Zedx"},
        {"spaces at the ends are trimmed", std::vector<int>(8, KeyCode::Backspace), "  Cleo ", true, "Cleo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Press("rename");
        ASSERT_TRUE(renameOpen());
        EXPECT_EQ(field(), service->PlayerName() + "_");
        engine.input().BeginFrame();
        for (int k : step.keys) engine.input().PressKey(k);
        engine.Frame(1.0 / 60.0);
        if (!step.typed.empty()) TypeText(engine, step.typed);
        if (step.expectedName == "Zedx") {
            TypeText(engine, "q");
            PressKeys(engine, {KeyCode::Backspace});
            EXPECT_EQ(field(), "Zedx_");
        }
        PressKeys(engine, {step.enter ? KeyCode::Enter : KeyCode::Escape});
        EXPECT_FALSE(renameOpen());
        EXPECT_TRUE(parts.screen->IsOpen()) << "the leaderboard stays open under the field";
        EXPECT_EQ(service->PlayerName(), step.expectedName);
        EXPECT_EQ(engine.Find("Player")->GetComponent<Text>()->text(), "You: " + step.expectedName);
    }

    // CANCEL drops what was typed; a name stops at its length limit.
    Press("rename");
    TypeText(engine, "Dex");
    Press("rename cancel");
    EXPECT_EQ(service->PlayerName(), "Cleo");
    Press("rename");
    TypeText(engine, std::string(40, 'x'));
    Press("rename ok");
    EXPECT_EQ(service->PlayerName(), std::string(RenamePanel::kMaxLength, 'x'));
    EXPECT_FALSE(engine.State<AppControl>().quit) << "Esc in a panel never quits";
}

TEST_F(LeaderboardScreenTest, AnEmptyLeaderboardSaysSo) {
    Build();
    Press("leaderboard");
    StepFrames(engine, 1);
    ASSERT_TRUE(parts.screen->IsOpen());
    const Shown shown = Rows();
    EXPECT_EQ(shown.lines.front(), " No scores yet ");
    for (std::size_t i = 1; i < shown.lines.size(); ++i) EXPECT_EQ(shown.lines[i], "  ");
}

TEST(LeaderboardScreenOfflineTest, AServiceThatShowsItsOwnLeaderboardNeverOpensThePanel) {
    Log::SetQuiet(true);
    Engine engine;  // the offline default: never signed in, nothing requested
    LeaderboardPanel::Parts parts = LeaderboardPanel::Build(engine);
    StepFrames(engine, 2);
    engine.Find("leaderboard")->GetComponent<Button>()->Click();
    StepFrames(engine, 3);
    EXPECT_FALSE(parts.screen->IsOpen());
    Log::SetQuiet(false);
}
}  // namespace
