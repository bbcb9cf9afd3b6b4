// The mixer on SDL's dummy driver: it plays (silently) but keeps real channel state.
#include "devices/sdl/SdlAudio.h"

#include <gtest/gtest.h>

#include "devices/sdl/SdlTestEnv.h"

namespace {
// Each test gets its own fixture and so its own mixer, which lets the tests reuse source numbers
// without seeing each other's channels.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenSdl();
        // Built here and not as a plain member, so that UseOffscreenSdl has run before the mixer
        // is constructed.
        audio_ = std::make_unique<SdlAudio>();
        if (!audio_->HasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    }
    std::unique_ptr<SdlAudio> audio_;
};
}  // namespace

TEST_F(SdlAudioTest, SourcesPlayPauseAndStopOnTheirOwnChannels) {
    AudioClip pop("pop", 0.4f), music("music", 10.0f, AudioClip::Kind::Music);
    ASSERT_TRUE(audio_->Preload(pop));
    ASSERT_TRUE(audio_->Preload(music));
    audio_->Play(1, music, true, 0.5f);
    audio_->Play(2, pop, false, 1.0f);
    EXPECT_TRUE(audio_->IsPlaying(1));
    EXPECT_TRUE(audio_->IsPlaying(2));

    audio_->Pause(1);
    // A paused source counts as not playing, just like a stopped one; only the Resume below tells
    // them apart.
    EXPECT_FALSE(audio_->IsPlaying(1));
    EXPECT_TRUE(audio_->IsPlaying(2)) << "one source's pause leaves the others";
    audio_->Resume(1);
    EXPECT_TRUE(audio_->IsPlaying(1));

    audio_->Stop(2);
    EXPECT_FALSE(audio_->IsPlaying(2));
    EXPECT_TRUE(audio_->IsPlaying(1));
    // Source 1 is still playing here, so this shows that Release ends the sound without a Stop
    // first.
    audio_->Release(1);
    EXPECT_FALSE(audio_->IsPlaying(1));
}

TEST_F(SdlAudioTest, ShellPauseGivesBackOnlyWhatItTook) {
    AudioClip a("move"), b("score");
    audio_->Play(1, a, true, 1.0f);
    audio_->Play(2, b, true, 1.0f);
    audio_->Pause(2);  // the game's own pause
    // Source 1 is running and source 2 already paused at this point, so ResumeAll has to tell the
    // two kinds of pause apart.
    audio_->PauseAll();
    audio_->ResumeAll();
    EXPECT_TRUE(audio_->IsPlaying(1));
    EXPECT_FALSE(audio_->IsPlaying(2)) << "the game paused it; the shell must not resume it";
    // Playing again after its own Resume shows that source 2 was held paused all along, not
    // stopped.
    audio_->Resume(2);
    EXPECT_TRUE(audio_->IsPlaying(2));
}

TEST_F(SdlAudioTest, MutingKeepsSourcesPlaying) {
    AudioClip a("music", 10.0f, AudioClip::Kind::Music);
    audio_->Play(3, a, true, 1.0f);
    audio_->SetMuted(true);
    EXPECT_TRUE(audio_->Muted());
    EXPECT_TRUE(audio_->IsPlaying(3)) << "muted sound still runs, so the game's view stays the same";
    audio_->SetMuted(false);
}
