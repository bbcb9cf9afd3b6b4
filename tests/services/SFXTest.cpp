/*
 * Checks which clips the sound effects send to a recording audio device, and in what order. The
 * fixture builds a scene with one SFX whose ten clip fields hold named clips, so each test can
 * make calls and compare the recorded names. The last test works without the fixture, on an SFX
 * whose clip fields were left empty.
 */
#include "services/SFX.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/headless/RecordingAudio.h"
#include "platform/Engine.h"
#include "services/Tutorial.h"
#include "support/Recorder.h"

namespace {

class SFXTest : public ::testing::Test {
protected:
    SFXTest() {
        engine.SetAudioDevice(&audio);
        // The builder runs inside LoadSceneNow below, so `sfx` is null until that call returns.
        engine.RegisterScene("Scenes/Sound", [this](Engine& e) {
            GameObject& o = e.CreateObject("SFX");
            o.AddComponent<AudioSource>();
            SFX& s = o.AddComponent<SFX>();
            // Parallel to `names`: the clip at an index goes into the field at the same index, so
            // a new effect needs an entry in both and a higher loop bound.
            std::shared_ptr<AudioClip>* fields[] = {&s.sfxMove, &s.sfxScore, &s.sfxPop,      &s.sfxOne,       &s.sfxTwo,
                                                    &s.sfxThree, &s.sfxGo,   &s.sfxGameOver, &s.sfxExplosion, &s.sfxAlert};
            const char* names[] = {"move", "score", "pop", "one", "two", "three", "go", "gameover", "explosion", "alert"};
            for (int i = 0; i < 10; ++i) *fields[i] = std::make_shared<AudioClip>(names[i], 0.5f);
            sfx = &s;
        });
        engine.LoadSceneNow("Scenes/Sound");
        // One frame lets SFX run its start step before a test plays anything.
        StepFrames(engine, 1);
    }

    void PlayAll() {
        for (auto effect : {&SFX::Move, &SFX::Pop, &SFX::Score, &SFX::One, &SFX::Two, &SFX::Three, &SFX::Go,
                            &SFX::GameOver, &SFX::Explosion, &SFX::Alert})
            (sfx->*effect)();
    }

    // Declared before the engine, and so destroyed after it: the engine is given a pointer to this
    // device.
    RecordingAudio audio;
    Engine engine;
    SFX* sfx = nullptr;
};

TEST_F(SFXTest, EveryEffectPlaysItsClipOnTheOneSource) {
    PlayAll();
    EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"move", "pop", "score", "one", "two", "three", "go",
                                                            "gameover", "explosion", "alert"}));
    for (const auto& p : audio.Plays()) EXPECT_EQ(p.sourceId, sfx->audio->SourceId());
}

// Of the ten calls, move, pop, score, explosion and alert leave no record; the countdown, go and
// game over still play.
TEST_F(SFXTest, TheTutorialSilencesOnlyThePlayEffects) {
    Tutorial::isTuto(engine) = true;
    PlayAll();
    EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"one", "two", "three", "go", "gameover"}));
}

TEST_F(SFXTest, ANewEffectCutsThePlayingOneAndTheSameClipRestarts) {
    sfx->Pop();
    sfx->Go();
    EXPECT_TRUE(sfx->audio->isPlaying());
    EXPECT_EQ(sfx->audio->clip->name, "go");
    // Repeating the clip that is already playing must add a second "go" to the record, not be
    // ignored.
    sfx->Go();
    EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"pop", "go", "go"}));
}

TEST_F(SFXTest, LoadPreparesAllTenClipsAndPlaysNothing) {
    sfx->Load();
    sfx->Load();
    EXPECT_TRUE(audio.Plays().empty());
    for (const auto* clip : {&sfx->sfxMove, &sfx->sfxAlert, &sfx->sfxGo}) EXPECT_TRUE((*clip)->loaded);
}

TEST(SFXOnDemandTest, ABareSFXMadeByInstanceHasASourceAndStaysSilent) {
    RecordingAudio audio;
    Engine engine;
    engine.SetAudioDevice(&audio);
    SFX* sfx = SFX::Instance(engine);
    ASSERT_NE(sfx, nullptr);
    EXPECT_NE(sfx->gameObject().GetComponent<AudioSource>(), nullptr);
    sfx->Load();  // empty fields are skipped
    sfx->Go();    // before its start: must not fail
    StepFrames(engine, 1);
    // The start step has run by now, so the silence here comes from the empty clip field.
    sfx->Move();
    EXPECT_TRUE(audio.Plays().empty());
}

}  // namespace
