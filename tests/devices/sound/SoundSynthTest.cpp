#include "devices/sound/SoundSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

TEST(SoundSynthTest, TheGamesClipsGetTheirOwnVoices) {
    using V = SoundSynth::Voice;
    struct Case {
        const char* name;
        V voice;
    };
    const Case cases[] = {
        {"move", V::Move},          {"score", V::Score},   {"pop", V::Spawn},       {"one", V::Count},
        {"two", V::Count},          {"three", V::Count},   {"go", V::Go},           {"gameover", V::GameOver},
        {"explosion", V::Explode},  {"alert", V::Alert},   {"levelUp", V::LevelUp}, {"item", V::Pickup},
        {"gem", V::Gem},            {"BlueGem", V::BlueGem},   {"xyzzy", V::Blip},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundSynth::VoiceFor(c.name, AudioClip::Kind::Effect), c.voice) << c.name;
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
        EXPECT_LT(s.size(), 44100u * 2 * 2) << "effects are short";
        // No click at the end: the last samples have faded out.
        EXPECT_LT(std::abs(static_cast<int>(s.back())), 600);
        EXPECT_TRUE(seen.insert(s).second) << "sounds the same as another clip";
    }
}

TEST(SoundSynthTest, MusicLoopsWithoutAClick) {
    const auto s = SoundSynth::Render("music", AudioClip::Kind::Music, 22050, 1);
    ASSERT_GT(s.size(), 22050u * 8) << "a loop of several seconds";
    EXPECT_LT(std::abs(static_cast<int>(s.front())), 600);
    EXPECT_LT(std::abs(static_cast<int>(s.back())), 600);
}
