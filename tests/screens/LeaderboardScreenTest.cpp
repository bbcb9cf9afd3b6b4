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
#include "scenes/LeaderboardPanel.h"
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

    Press("rename");  // Player -> Ada, the next friendly name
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

TEST_F(LeaderboardScreenTest, RenameCyclesThroughTheNamesAndAnUnknownNameStartsAtTheFirst) {
    Build();
    service->SetPlayerName("Zed");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        parts.screen->Rename();
        seen.push_back(service->PlayerName());
    }
    parts.screen->names = {"Ada", "Bo"};
    parts.screen->Rename();  // Bo is last: back to the first
    seen.push_back(service->PlayerName());
    EXPECT_EQ(seen, (std::vector<std::string>{"Player", "Ada", "Bo", "Ada"}));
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
