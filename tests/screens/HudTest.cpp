// What the screens tell the player: the last game's result on the menu, the level in the HUD,
// the sound keys with their notice and the speaker's mark, and the demonstration's hand gone
// once PLAY is pressed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/Hand.h"
#include "devices/headless/RecordingAudio.h"
#include "pieces/LevelManager.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"
#include "screens/LastScore.h"
#include "screens/Panel.h"
#include "screens/Score.h"
#include "services/PlayerSettings.h"
#include "services/SaveGame.h"
#include "support/KeyInput.h"
#include "support/Recorder.h"

namespace {
// Silent, but keeps the mix the game last asked for.
class MixAudio : public RecordingAudio {
public:
    void SetMix(float sound, float music, bool muted) override { mixes.push_back({sound, music, muted}); }
    struct Mix {
        float sound, music;
        bool muted;
        bool operator==(const Mix&) const = default;
    };
    std::vector<Mix> mixes;
};

class HudTest : public ::testing::Test {
protected:
    HudTest() {
        Log::SetQuiet(true);
        engine.SetAudioDevice(&audio);
        RegisterGameScenes(engine);
        engine.settings().SetInt("help_seen", 1);
    }
    ~HudTest() override { Log::SetQuiet(false); }
    void Load(const char* scene) {
        engine.LoadSceneNow(scene);
        StepFrames(engine, 2);
    }
    Text& TextOf(const char* name) { return *engine.Find(name)->GetComponent<Text>(); }

    MixAudio audio;
    Engine engine;
};

TEST_F(HudTest, TheMenuShowsTheLastGamesResultUntilTheNextGameStarts) {
    Load("Scenes/MainMenu");
    EXPECT_FALSE(TextOf("LastScore").enabled) << "no game played yet";
    EXPECT_FALSE(TextOf("NewBest").enabled);

    // The score as the play scene posts it at game over: a new best, then an equal score
    // (no new best), then a lower one.
    struct Game {
        int score;
        bool best;
    };
    for (const Game g : {Game{120, true}, Game{120, false}, Game{40, false}}) {
        SCOPED_TRACE(g.score);
        Load("Scenes/Play");
        Score* score = engine.FindObjectOfType<Score>();
        ASSERT_NE(score, nullptr);
        score->SetValue(g.score);
        score->Post();
        Load("Scenes/MainMenu");
        EXPECT_TRUE(TextOf("LastScore").enabled);
        EXPECT_EQ(TextOf("LastScore").text(), "LAST GAME " + std::to_string(g.score));
        EXPECT_EQ(TextOf("NewBest").enabled, g.best);
    }
    EXPECT_EQ(SaveGame::BestScore(engine), 120);
    Load("Scenes/Play");  // the next game: the result goes
    Load("Scenes/MainMenu");
    EXPECT_FALSE(TextOf("LastScore").enabled);
}

TEST_F(HudTest, TheHudShowsTheLevelOneBased) {
    Load("Scenes/Play");
    EXPECT_EQ(TextOf("Level").text(), "LEVEL 1");
    LevelManager::SetCurrentLevelIndex(engine, 4);
    StepFrames(engine, 1);
    EXPECT_EQ(TextOf("Level").text(), "LEVEL 5");
}

TEST_F(HudTest, SoundKeysChangeTheRememberedMixAndSaySoButNotWhileTyping) {
    Load("Scenes/MainMenu");
    ASSERT_FALSE(audio.mixes.empty());
    EXPECT_EQ(audio.mixes.back(), (MixAudio::Mix{1.0f, 1.0f, false}));
    struct Case {
        int key;
        std::string notice;
        MixAudio::Mix mix;
    };
    const Case cases[] = {
        {KeyCode::M, "Sound off", {1.0f, 1.0f, true}},
        {KeyCode::M, "Sound on", {1.0f, 1.0f, false}},
        {KeyCode::Minus, "Sound 90%", {0.9f, 1.0f, false}},
        {KeyCode::Equals, "Sound 100%", {1.0f, 1.0f, false}},
        {KeyCode::Equals, "Sound 100%", {1.0f, 1.0f, false}},  // already full: stays
        {KeyCode::LeftBracket, "Music 90%", {1.0f, 0.9f, false}},
        {KeyCode::RightBracket, "Music 100%", {1.0f, 1.0f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        PressKeys(engine, {c.key});
        EXPECT_TRUE(TextOf("Notice").enabled);
        EXPECT_EQ(TextOf("Notice").text(), c.notice);
        EXPECT_EQ(audio.mixes.back(), c.mix);
    }
    EXPECT_EQ(engine.settings().GetInt(PlayerSettings::kMusicKey, -1), 100);
    PressKeys(engine, {KeyCode::F12});
    EXPECT_EQ(TextOf("Notice").text(), "Screenshot saved in the data folder");
    StepFrames(engine, 100);
    EXPECT_FALSE(TextOf("Notice").enabled) << "the notice goes after a moment";

    // The speaker shows the mute state and toggles it.
    engine.Find("sound")->GetComponent<Button>()->Click();
    StepFrames(engine, 1);
    EXPECT_TRUE(PlayerSettings::Of(engine).muted());
    EXPECT_TRUE(TextOf("Muted").enabled);

    // In the rename field, M and "-" are letters of the name.
    engine.Find("RenamePanel")->GetComponent<Panel>()->Open();
    const std::size_t mixes = audio.mixes.size();
    PressKeys(engine, {KeyCode::M, KeyCode::Minus});
    EXPECT_EQ(audio.mixes.size(), mixes);
    EXPECT_TRUE(PlayerSettings::Of(engine).muted());
}

TEST_F(HudTest, TheDemonstrationsHandHidesWhenPlayIsPressed) {
    Load("Scenes/MainMenu");
    Hand* hand = engine.Find("Hand")->GetComponent<Hand>();
    ASSERT_NE(hand, nullptr);
    const auto seen = [hand] { return hand->gameObject().activeInHierarchy() && hand->enabled(); };
    // The demonstration shows the hand within its first seconds.
    bool shown = false;
    for (int i = 0; i < 60 * 6 && !shown; ++i) {
        StepFrames(engine, 1);
        shown = seen();
    }
    ASSERT_TRUE(shown);
    engine.Find("start")->GetComponent<Button>()->Click();
    for (int i = 0; i < 60 * 3 && engine.ActiveScene() == "Scenes/MainMenu"; ++i) {
        StepFrames(engine, 1);
        if (engine.ActiveScene() == "Scenes/MainMenu") {
            EXPECT_FALSE(seen()) << "frame " << i;
        }
    }
}
}  // namespace
