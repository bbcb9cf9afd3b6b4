/*
 * Checks the sounds SoundSynth makes from a clip's name and kind: which voice a name selects,
 * whether the rendered samples are loud, short and different enough, and whether music can repeat
 * without a jump. Render returns a whole clip with its channels interleaved, while Stream gives
 * music as a source that fills any run on request. The last test holds the two against each other
 * sample by sample.
 */
#include "devices/sound/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

TEST(SoundSynthTest, TheGamesClipsGetTheirOwnVoices) {
    using V = SoundSynth::Voice;
    struct Case {
        const char* name;
        V voice;
    };
    // "BlueGem" must not fall into the voice of "gem", and a name with no voice of its own gets
    // Blip.
    const Case cases[] = {
        {"move", V::Move},          {"score", V::Score},   {"pop", V::Spawn},       {"one", V::Count},
        {"two", V::Count},          {"three", V::Count},   {"go", V::Go},           {"gameover", V::GameOver},
        {"explosion", V::Explode},  {"alert", V::Alert},   {"levelUp", V::LevelUp}, {"item", V::Pickup},
        {"gem", V::Gem},            {"BlueGem", V::BlueGem},   {"xyzzy", V::Blip},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundSynth::VoiceFor(c.name, AudioClip::Kind::Effect), c.voice) << c.name;
    // For music the kind decides, whatever the name.
    EXPECT_EQ(SoundSynth::VoiceFor("anything", AudioClip::Kind::Music), V::Music);
}

TEST(SoundSynthTest, ClipsAreAudibleDistinctAndEndInSilence) {
    const char* names[] = {"move", "score", "pop", "one", "two", "three", "go", "gameover", "explosion",
                           "alert", "levelUp", "item", "gem", "bluegem", "xyzzy", "plugh"};
    std::set<std::vector<std::int16_t>> seen;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto s = SoundSynth::Render(name, AudioClip::Kind::Effect, 44100, 2);
        ASSERT_FALSE(s.empty());
        ASSERT_EQ(s.size() % 2, 0u);
        int peak = 0;
        for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 3000) << "too quiet to hear";
        // The size counts both channels, so the limit of 176400 samples is two seconds.
        EXPECT_LT(s.size(), 44100u * 2 * 2) << "effects are short";
        // No click at the end: the last samples have faded out.
        EXPECT_LT(std::abs(static_cast<int>(s.back())), 600);
        // "one", "two" and "three" share the Count voice, so this holds only if the name also
        // changes the sound within a voice.
        EXPECT_TRUE(seen.insert(s).second) << "sounds the same as another clip";
    }
}

TEST(SoundSynthTest, MusicLoopsWithoutAClick) {
    const auto s = SoundSynth::Render("music", AudioClip::Kind::Music, 22050, 1);
    ASSERT_GT(s.size(), 22050u * 8) << "a loop of several seconds";
    // With both ends under 600, the step from the last sample back to the first stays below 1200.
    EXPECT_LT(std::abs(static_cast<int>(s.front())), 600);
    EXPECT_LT(std::abs(static_cast<int>(s.back())), 600);
}

TEST(SoundSynthTest, MusicMadeAsItPlaysIsTheRenderedLoopInAnySplit) {
    EXPECT_EQ(SoundSynth::Stream("explosion", AudioClip::Kind::Effect, 44100), nullptr) << "effects are kept whole";
    const auto whole = SoundSynth::Render("music", AudioClip::Kind::Music, 44100, 1);
    const auto stream = SoundSynth::Stream("music", AudioClip::Kind::Music, 44100);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Length(), whole.size());
    // Runs of odd lengths, as the device asks for them, across note starts and the loop's end.
    std::vector<std::int16_t> made(whole.size());
    // Run lengths go 1, 8, 57, 400, 759 and so on, between 1 and 1021; the + 1 keeps a run from
    // being 0, which would stall the loop. The step adds the old run to the position before
    // working out the next.
    for (std::size_t at = 0, run = 1; at < made.size(); at += run, run = run * 7 % 1021 + 1) {
        run = std::min(run, made.size() - at);
        stream->Render(at, made.data() + at, run);
    }
    int worst = 0;
    for (std::size_t i = 0; i < made.size(); ++i) worst = std::max(worst, std::abs(made[i] - whole[i]));
    EXPECT_LE(worst, 1) << "a split may round one step differently, no more";
    const auto stereo = SoundSynth::Render("music", AudioClip::Kind::Music, 44100, 2);
    ASSERT_EQ(stereo.size(), 2 * whole.size());
    // Frame 12345 lies at 24690 and 24691 in the stereo data, and both channels carry the mono
    // sample.
    EXPECT_EQ(stereo[2 * 12345], whole[12345]);
    EXPECT_EQ(stereo[2 * 12345 + 1], whole[12345]);
}
