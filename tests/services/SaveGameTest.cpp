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
    }
    void TearDown() override {
        fs::remove_all(dir);
    }
};
}  // namespace

TEST_F(SaveGameFixture, FirstStartReadsZeroes) {
    Engine engine(EngineOptions{0, dir});
    EXPECT_EQ(SaveGame::BestScore(engine), 0);
    EXPECT_EQ(SaveGame::Gem(engine), 0);
}

TEST_F(SaveGameFixture, BestScoreSurvivesARestartGemsDoNot) {
    {
        Engine engine(EngineOptions{0, dir});
        SaveGame::SetBestScore(engine, 120);
        SaveGame::SetGem(engine, SaveGame::Gem(engine) + 30);
        EXPECT_EQ(engine.settings().GetInt("bestscore", -1), 120);  // written through at once
    }
    // A restart is a new engine on the same folder.
    Engine engine(EngineOptions{0, dir});
    EXPECT_EQ(SaveGame::BestScore(engine), 120);
    EXPECT_EQ(SaveGame::Gem(engine), 0);
}

TEST_F(SaveGameFixture, WritesBeforeAnyReadAreKeptByTheLazyInit) {
    Engine engine(EngineOptions{0, dir});
    SaveGame::SetBestScore(engine, 75);  // no Init yet: the store gets it, the first read loads it
    SaveGame::SetGem(engine, 4);         // Init leaves the gem count alone
    EXPECT_EQ(SaveGame::BestScore(engine), 75);
    EXPECT_EQ(SaveGame::Gem(engine), 4);
    // A value changed behind its back is only seen after Init runs again.
    engine.settings().SetInt("bestscore", 9);
    EXPECT_EQ(SaveGame::BestScore(engine), 75);
    SaveGame::Init(engine);
    EXPECT_EQ(SaveGame::BestScore(engine), 9);
}
