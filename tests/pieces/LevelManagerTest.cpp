// The level table, and the current level of one running game (its engine).
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "pieces/Level.h"
#include "pieces/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

class LevelManagerTest : public ::testing::Test {
protected:
    // Refused indices write error lines; quiet mode is set before each case, and LogCapture still
    // receives the lines it checks.
    void SetUp() override { Log::SetQuiet(true); }
    Engine engine;
};

TEST_F(LevelManagerTest, TableRows) {
    struct Row {
        int score;
        float rate;
        float blockRate;
    };
    // A row's position is its level index. Scores rise strictly from row to row, while rate and
    // blockRate may repeat but do not fall.
    const Row rows[] = {{10, 0.5f, 0.0f},        {25, 0.5f, 0.05f},       {50, 0.55f, 0.05f},
                        {70, 0.55f, 0.1f},       {100, 0.6f, 0.1f},       {125, 0.65f, 0.1f},
                        {150, 0.7f, 0.1f},       {180, 0.7f, 0.15f},      {200, 0.75f, 0.15f},
                        {225, 0.8f, 0.15f},      {250, 0.8f, 0.15f},      {300, 0.8f, 0.2f},
                        {333, 0.825f, 0.2f},     {360, 0.85f, 0.2f},      {400, 0.85f, 0.2f},
                        {430, 0.875f, 0.2f},     {470, 0.875f, 0.25f},    {500, 0.9f, 0.25f},
                        {550, 0.9f, 0.25f},      {600, 0.9f, 0.25f},      {650, 0.9125f, 0.25f},
                        {680, 0.9125f, 0.25f},   {700, 0.9125f, 0.275f},  {720, 0.925f, 0.275f},
                        {775, 0.925f, 0.275f},   {825, 0.925f, 0.275f},   {870, 0.95f, 0.275f},
                        {900, 0.95f, 0.3f},      {950, 0.95f, 0.3f},      {1000, 0.95f, 0.3f},
                        {1050, 0.96f, 0.3f},     {1100, 0.965f, 0.3f},    {1150, 0.97f, 0.3f}};
    const std::vector<Level>& table = LevelManager::levels();
    // The loop below runs to the table's size and indexes rows with it, so a longer table must
    // stop the case here instead of reading past the array.
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].score, rows[i].score);
        EXPECT_EQ(table[i].rate, rows[i].rate);
        EXPECT_EQ(table[i].blockRate, rows[i].blockRate);
    }
    EXPECT_EQ(&LevelManager::levels(), &table);  // built once
    EXPECT_EQ(LevelManager::LastLevelIndex(), 32);
}

TEST_F(LevelManagerTest, AssigningTheIndexSelectsTheRow) {
    // Before any assignment the index already reads 0, although no level is selected and
    // CurrentLevel throws. HasCurrentLevel is what tells this state from a game that is really on
    // its first level.
    EXPECT_FALSE(LevelManager::HasCurrentLevel(engine));
    EXPECT_THROW(LevelManager::CurrentLevel(engine), std::logic_error);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 0);

    // Assigning 0 leaves the index value as it was but selects the row, after which CurrentLevel
    // can be read.
    LevelManager::SetCurrentLevelIndex(engine, 0);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).rate, 0.5f);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).blockRate, 0.0f);

    // Rows 0 and 1 share the rate 0.5, so score and blockRate are what show that the row changed.
    LevelManager::SetCurrentLevelIndex(engine, 1);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 1);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).score, 25);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).rate, 0.5f);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).blockRate, 0.05f);
    EXPECT_FALSE(LevelManager::AtLastLevel(engine));
}

// The top of the table: the index stays on the last row, a further step is refused with one
// error line, and nothing announces a level beyond it.
TEST_F(LevelManagerTest, IndexNeverLeavesTheTable) {
    LevelManager::SetCurrentLevelIndex(engine, 32);
    EXPECT_TRUE(LevelManager::AtLastLevel(engine));
    struct Bad {
        int value;
        const char* line;
    };
    // The two values lie just outside either end of the table, 0 to 32.
    for (const Bad& c : {Bad{33, "LevelManager: there is no level 33; the level index stays 32"},
                         Bad{-1, "LevelManager: there is no level -1; the level index stays 32"}}) {
        // A fresh capture in each pass holds that pass's lines alone, so comparing with a
        // one-element list also proves that the refusal is logged exactly once.
        LogCapture log;
        LevelManager::SetCurrentLevelIndex(engine, c.value);
        EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 32);
        EXPECT_EQ(LevelManager::CurrentLevel(engine).score, 1150);
        EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{LogLevel::Error, c.line}}));
    }
    // A refusal does not lock the index: stepping back to a valid row still works, and row 31 is
    // no longer the last.
    LevelManager::SetCurrentLevelIndex(engine, 31);
    EXPECT_FALSE(LevelManager::AtLastLevel(engine));
    EXPECT_EQ(LevelManager::CurrentLevel(engine).score, 1100);
}

// The current level belongs to its game: a second engine starts at its own first level, and
// moving one on leaves the other where it was.
TEST_F(LevelManagerTest, EachEngineHasItsOwnLevel) {
    LevelManager::SetCurrentLevelIndex(engine, 7);
    Engine other;
    EXPECT_FALSE(LevelManager::HasCurrentLevel(other));
    EXPECT_EQ(LevelManager::CurrentLevelIndex(other), 0);
    // Rows 7 and 2 have different scores, 180 and 50, so state shared between the engines would
    // show up in the checks below.
    LevelManager::SetCurrentLevelIndex(other, 2);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(engine), 7);
    EXPECT_EQ(LevelManager::CurrentLevel(engine).score, 180);
    EXPECT_EQ(LevelManager::CurrentLevel(other).score, 50);
}
