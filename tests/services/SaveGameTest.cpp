#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Engine.h"
#include "platform/SettingsStore.h"
#include "services/SaveGame.h"

namespace fs = std::filesystem;

namespace {
struct SaveGameFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("shunt-save-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        SaveGame::ResetForTests();
    }
    void TearDown() override {
        SaveGame::ResetForTests();
        fs::remove_all(dir);
    }
    // A restart: static state back to the start of a run, a new engine on the same folder.
    void Restart() { SaveGame::ResetForTests(); }
};
}  // namespace

TEST_F(SaveGameFixture, FirstStartReadsZeroes) {
    Engine engine(EngineOptions{0, dir});
    EXPECT_EQ(SaveGame::BestScore(), 0);
    EXPECT_EQ(SaveGame::Gem(), 0);
}

TEST_F(SaveGameFixture, BestScoreSurvivesARestartGemsDoNot) {
    {
        Engine engine(EngineOptions{0, dir});
        SaveGame::SetBestScore(120);
        SaveGame::SetGem(SaveGame::Gem() + 30);
        EXPECT_EQ(engine.settings().GetInt("bestscore", -1), 120);  // written through at once
    }
    Restart();
    Engine engine(EngineOptions{0, dir});
    EXPECT_EQ(SaveGame::BestScore(), 120);
    EXPECT_EQ(SaveGame::Gem(), 0);
}

TEST_F(SaveGameFixture, WritesBeforeAnyReadAreKeptByTheLazyInit) {
    Engine engine(EngineOptions{0, dir});
    SaveGame::SetBestScore(75);  // no Init yet: the store gets it, the first read loads it
    SaveGame::SetGem(4);         // Init leaves the gem count alone
    EXPECT_EQ(SaveGame::BestScore(), 75);
    EXPECT_EQ(SaveGame::Gem(), 4);
    // A value changed behind its back is only seen after Init runs again.
    engine.settings().SetInt("bestscore", 9);
    EXPECT_EQ(SaveGame::BestScore(), 75);
    SaveGame::Init();
    EXPECT_EQ(SaveGame::BestScore(), 9);
}
