/*
 * Checks an audio backend that tracks which sources are playing, identified by number. Time moves
 * only through Advance, so the tests choose exactly when a clip ends, and a source left alone
 * plays until it is stopped.
 */
#include "platform/SilentAudio.h"

#include <gtest/gtest.h>

#include "platform/AudioClip.h"

namespace {

TEST(SilentAudioTest, ASourcePlaysUntilStoppedWhenNothingAdvancesTheClock) {
    SilentAudio audio;
    const AudioClip clip("swish", 0.2f);
    EXPECT_FALSE(audio.IsPlaying(1));
    audio.Play(1, clip, false, 1.0f);
    EXPECT_TRUE(audio.IsPlaying(1));
    EXPECT_FALSE(audio.IsPlaying(2));
    audio.Stop(1);
    EXPECT_FALSE(audio.IsPlaying(1));
}

TEST(SilentAudioTest, AdvanceEndsClipsAfterTheirLengthButNeverLoops) {
    SilentAudio audio;
    const AudioClip shortClip("swish", 0.25f);
    const AudioClip longClip("theme", 1.0f);
    audio.Play(1, shortClip, false, 1.0f);
    audio.Play(2, shortClip, true, 1.0f);
    audio.Play(3, longClip, false, 1.0f);

    // Both steps are exact in binary, so they add up to exactly 0.25 and test the boundary: a clip
    // ends when its length is reached, not after it is passed.
    audio.Advance(0.125);
    EXPECT_TRUE(audio.IsPlaying(1));
    audio.Advance(0.125);
    EXPECT_FALSE(audio.IsPlaying(1)) << "0.25 s clip after 0.25 s";
    EXPECT_TRUE(audio.IsPlaying(2)) << "loops go on";
    EXPECT_TRUE(audio.IsPlaying(3));

    audio.Play(1, shortClip, false, 1.0f);  // starts over with its whole length
    audio.Advance(0.2);
    EXPECT_TRUE(audio.IsPlaying(1));
    audio.Advance(10.0);
    EXPECT_FALSE(audio.IsPlaying(1));
    EXPECT_FALSE(audio.IsPlaying(3));
    EXPECT_TRUE(audio.IsPlaying(2));
}

TEST(SilentAudioTest, APausedSourceKeepsItsPlaceAndAReleasedOneIsForgotten) {
    SilentAudio audio;
    const AudioClip clip("swish", 0.5f);
    audio.Play(1, clip, false, 1.0f);
    audio.Advance(0.25);
    audio.Pause(1);
    EXPECT_FALSE(audio.IsPlaying(1));
    audio.Advance(10.0);
    audio.Resume(1);
    EXPECT_TRUE(audio.IsPlaying(1)) << "time passed while paused";
    // A quarter second was played before the pause and the 10 seconds since do not count: 0.45 of
    // 0.5 is still playing, and the next step reaches 0.55.
    audio.Advance(0.2);
    EXPECT_TRUE(audio.IsPlaying(1));
    audio.Advance(0.1);
    EXPECT_FALSE(audio.IsPlaying(1));

    audio.Pause(1);  // finished: pausing and resuming must not bring it back
    audio.Resume(1);
    EXPECT_FALSE(audio.IsPlaying(1));

    audio.Play(4, clip, true, 1.0f);
    audio.Release(4);
    EXPECT_FALSE(audio.IsPlaying(4));
    // Source 4 was looping, so just the release can have ended it.
    audio.Resume(4);
    EXPECT_FALSE(audio.IsPlaying(4));
}

}  // namespace
