// RESUME on the menu: there only when the app offers it, and choosing it tells the app.
#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "screens/ResumeButton.h"

TEST(ResumeButtonTest, ShownOnlyWhenOfferedAndChoosingItTellsTheApp) {
    for (const bool offered : {false, true}) {
        Engine engine;
        RegisterGameScenes(engine);
        ResumeButton::State(engine).offered = offered;
        engine.LoadSceneNow(MainMenuScene::kPath);
        for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60.0);
        GameObject* resume = engine.Find("resume");
        ASSERT_EQ(resume != nullptr, offered);
        EXPECT_NE(engine.Find("start"), nullptr);
        if (!resume) continue;
        EXPECT_FALSE(ResumeButton::State(engine).chosen);
        resume->GetComponent<Button>()->Click();
        EXPECT_TRUE(ResumeButton::State(engine).chosen);
        // The game was not started by it: the menu is still there.
        engine.Frame(1.0 / 60.0);
        EXPECT_EQ(engine.ActiveScene(), MainMenuScene::kPath);
    }
}
