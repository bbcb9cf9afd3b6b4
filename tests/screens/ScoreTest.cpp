#include "screens/Score.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "screens/ScreenTestKit.h"
#include "services/GameCenter.h"
#include "services/ResetGameState.h"

namespace {

TEST(ScoreCounterTest, RunsUpTowardsTheTarget) {
    struct Case {
        int shown, target;
        float dt;
        int expected;
    } cases[] = {
        {0, 5, 1.0f / 60.0f, 1},  // rounds back to 0: moves by one
        {0, 1000, 0.5f, 500},
        {0, 7, 0.0f, 1},          // time scale 0 still moves by one
        {40, 10, 1.0f / 60.0f, 10},  // a lower target is shown at once
        {5, 5, 1.0f / 60.0f, 5},
        {0, 10, 2.0f, 10},        // factor clamped to 1
        {3, 0, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " -> " << c.target << " dt " << c.dt);
        EXPECT_EQ(Score::RunCounter(c.shown, c.target, c.dt), c.expected);
    }
}

class ScoreTest : public ::testing::Test {
protected:
    ScoreTest() {
        ResetGameState();
        GameObject& o = engine.CreateObject("Score");
        text = &o.AddComponent<Text>("");
        score = &o.AddComponent<Score>();
        GameObject& c = engine.CreateObject("GameCenter");
        score->gameCenter = Ref<GameCenter>(&c.AddComponent<GameCenter>());
    }
    Engine engine;
    Text* text = nullptr;
    Score* score = nullptr;
};

TEST_F(ScoreTest, TheLabelCountsOneAFrameToFive) {
    StepFrames(engine, 1);
    score->SetValue(5);
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        StepFrames(engine, 1);
        shown.push_back(text->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "4", "5", "5", "5"}));
}

TEST_F(ScoreTest, PostTracesTheScoreWithTheStoredBestAndKeepsTheUnpostedScore) {
    const auto path = engine.DataDir() / "trace.jsonl";
    Trace trace;
    ASSERT_TRUE(trace.Open(path.string(), nullptr));
    engine.SetTrace(&trace);
    engine.settings().SetInt("bestscore", 150);
    engine.settings().SetInt("NotPostScore", 100);
    score->SetValue(120);
    score->Post();
    trace.Close();
    engine.SetTrace(nullptr);
    std::ifstream in(path);
    std::string line, all;
    while (std::getline(in, line)) all += line + "\n";
    EXPECT_NE(all.find("\"ev\":\"gameover\",\"score\":120,\"best\":150"), std::string::npos) << "[" << all << "]";
    // Without a games service the score waits, the highest one only.
    EXPECT_EQ(engine.settings().GetInt("NotPostScore", 0), 120);
    score->SetValue(80);
    score->Post();
    EXPECT_EQ(engine.settings().GetInt("NotPostScore", 0), 120);
    EXPECT_EQ(engine.settings().GetInt("bestscore", 0), 150);
}

}  // namespace
