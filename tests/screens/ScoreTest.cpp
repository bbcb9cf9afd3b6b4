/*
 * Checks how the score label runs up to its value, what posting a finished game's score writes and
 * reports, and how the best score and gem labels follow the saved numbers. The counting rule is
 * tested first as a plain function. The fixture then joins a score to a fake games service, the
 * engine's settings and a trace file, so that one Post can be judged by what reached each of them.
 * Some tests change the stored best directly after SaveGame has read it; the two values then
 * differ, and the one that turns up shows whether the store was written or read again.
 */
#include "screens/Score.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "screens/BestScore.h"
#include "screens/GemUI.h"
#include "screens/ScreenTestKit.h"
#include "services/GameCenter.h"
#include "services/SaveGame.h"
#include "support/FakeGamesService.h"

namespace {

// The expected values follow one rule: add the gap times the frame time, round, move up by at
// least one, and never pass the target. From 500 to 1000 in half a second, half of the gap of 500
// is added, which gives 750.
TEST(ScoreCounterTest, ClosesTheFrameTimesShareOfTheGapAndAtLeastOne) {
    struct Case {
        int shown, target;
        float dt;
        int expected;
    } cases[] = {
        {0, 5, 1.0f / 60.0f, 1},  // 0.083 rounds back to 0: one step
        {4, 5, 1.0f / 60.0f, 5},
        {5, 5, 1.0f / 60.0f, 5},  // at the target it stays
        {0, 1000, 0.5f, 500},
        {500, 1000, 0.5f, 750},
        {1, 4, 0.5f, 2},          // 2.5 rounds to the even neighbour
        {2, 5, 0.5f, 4},          // 3.5 rounds to the even neighbour
        {0, 7, 0.0f, 1},          // time scale 0 still moves by one
        {6, 7, 0.0f, 7},
        {0, 10, 2.0f, 10},        // the factor is clamped to 1
        {0, 10, -1.0f, 1},        // ... and to 0
        {40, 10, 1.0f / 60.0f, 10},  // a lower target is shown at once
        {3, 0, 0.1f, 0},
        {0, -3, 0.5f, -3},        // below 0 clamps to 0, then to the target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " -> " << c.target << " dt " << c.dt);
        EXPECT_EQ(Score::RunCounter(c.shown, c.target, c.dt), c.expected);
    }
}

class ScoreTest : public ::testing::Test {
protected:
    ScoreTest() {
        engine.SetGamesService(&games);
        games.signedIn = true;
        tracePath = engine.DataDir() / "trace.jsonl";
        EXPECT_TRUE(trace.Open(tracePath.string(), nullptr));
        engine.SetTrace(&trace);
        GameObject& o = engine.CreateObject("Score");
        text = &o.AddComponent<Text>("");
        score = &o.AddComponent<Score>();
        GameObject& c = engine.CreateObject("GameCenter");
        score->gameCenter = Ref<GameCenter>(&c.AddComponent<GameCenter>());
    }
    // Members are destroyed in reverse order, so the trace goes before the engine. Detaching it
    // first keeps the engine from holding a pointer to a closed and then destroyed trace.
    ~ScoreTest() override {
        engine.SetTrace(nullptr);
        trace.Close();
    }

    // Reads the trace file back while the trace is still open, so buffered lines must be flushed
    // first. Returns the events of the given name in file order; a line that isn't valid JSON
    // throws and fails the test.
    std::vector<nlohmann::json> Events(const std::string& name) {
        trace.Flush();
        std::vector<nlohmann::json> out;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            nlohmann::json j = nlohmann::json::parse(line);
            if (j.value("ev", "") == name) out.push_back(std::move(j));
        }
        return out;
    }

    // Declared before the engine so that it outlives it, since the engine keeps its address.
    FakeGamesService games;
    Engine engine;
    Trace trace;
    std::filesystem::path tracePath;
    Text* text = nullptr;
    Score* score = nullptr;
};

// At 60 frames a second a gap of 5 closes by only 0.083, which rounds to nothing, so the minimum
// step of one sets the pace. A target below the shown number is taken over in a single frame.
TEST_F(ScoreTest, TheLabelCountsOneAFrameToFiveAndStays) {
    StepFrames(engine, 1);
    score->SetValue(5);
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        StepFrames(engine, 1);
        shown.push_back(text->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "4", "5", "5", "5"}));
    score->SetValue(2);
    StepFrames(engine, 1);
    EXPECT_EQ(text->text(), "2");
}

TEST_F(ScoreTest, TheLabelShowsPlainDigits) {
    StepFrames(engine, 1);
    score->SetValue(123456);
    StepFrames(engine, 1, 1.0);  // a whole second closes the gap
    EXPECT_EQ(text->text(), "123456");
}

// The stored best is seeded, then changed behind SaveGame's back: the store keeps that
// value unless Post rewrites the best.
struct PostCase {
    const char* name;
    int storedBest;
    int score;
    // True only when the score is strictly above the stored best; an equal score leaves the store
    // alone.
    bool rewrites;
};

class ScorePostTest : public ScoreTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(ScorePostTest, RewritesTheBestOnlyWhenHigherAndPostsTheGamesScore) {
    const PostCase& c = GetParam();
    engine.settings().SetInt("bestscore", c.storedBest);
    StepFrames(engine, 1);
    // This read also makes SaveGame take in the seeded best before the store is changed beneath
    // it.
    ASSERT_EQ(SaveGame::BestScore(engine), c.storedBest);
    engine.settings().SetInt("bestscore", -7);

    score->SetValue(c.score);
    score->Post();

    const int best = c.rewrites ? c.score : c.storedBest;
    EXPECT_EQ(SaveGame::BestScore(engine), best);
    // With 150 stored and 120 scored, the store still reads -7 while SaveGame answers 150; with
    // 100 stored, both give 120.
    EXPECT_EQ(engine.settings().GetInt("bestscore", 0), c.rewrites ? c.score : -7);
    // The service gets the score of this game exactly once, even when it is below the best.
    EXPECT_EQ(games.reported, (std::vector<std::int64_t>{c.score}));
    const auto posts = Events("post");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["repost"], false);
    const auto over = Events("gameover");
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0]["score"], c.score);
    EXPECT_EQ(over[0]["best"], best);
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Bests, ScorePostTest,
                         ::testing::Values(PostCase{"LowerKeepsTheBest", 150, 120, false},
                                           PostCase{"HigherIsTheNewBest", 100, 120, true},
                                           PostCase{"EqualIsNotRewritten", 120, 120, false},
                                           PostCase{"FirstGame", 0, 35, true}),
                         [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

TEST_F(ScoreTest, BestScoreLabelShowsTheStoredBestOnceAtStart) {
    engine.settings().SetInt("bestscore", 4321);
    GameObject& o = engine.CreateObject("Best");
    Text& label = o.AddComponent<Text>("-");
    o.AddComponent<BestScore>();
    StepFrames(engine, 1);
    EXPECT_EQ(label.text(), "4321");
    SaveGame::SetBestScore(engine, 5000);
    StepFrames(engine, 3);
    EXPECT_EQ(label.text(), "4321");  // not refreshed
}

TEST_F(ScoreTest, GemCounterReloadsTheBestAtStartAndRunsUpToTheGemCount) {
    engine.settings().SetInt("bestscore", 77);
    // SaveGame now holds 77, so the 99 written next can show up only if it reads the store again.
    ASSERT_EQ(SaveGame::BestScore(engine), 77);
    engine.settings().SetInt("bestscore", 99);  // behind SaveGame's back
    SaveGame::SetGem(engine, 3);
    GameObject& o = engine.CreateObject("Gems");
    GemUI& gems = o.AddComponent<GemUI>();
    gems.text = Ref<Text>(&o.AddComponent<Text>(""));
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        StepFrames(engine, 1);
        shown.push_back(gems.text->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "3"}));
    EXPECT_EQ(SaveGame::BestScore(engine), 99);  // its start ran Init again
    // The count is read afresh every frame.
    SaveGame::SetGem(engine, SaveGame::Gem(engine) + 10);
    // A frame of one second closes the whole gap from 3 to 13; at one step a frame it would take
    // ten.
    StepFrames(engine, 1, 1.0);
    EXPECT_EQ(gems.text->text(), "13");
}

}  // namespace
