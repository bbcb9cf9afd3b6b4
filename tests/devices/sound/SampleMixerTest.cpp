/*
 * Drives a SampleMixer by hand and compares the 16-bit samples it returns with values worked out
 * in the tests. Clips start on numbered voices, either from a sample array or from a SampleSource
 * that makes its samples on request, and a Mix call moves a playing voice on by the number of
 * samples asked for. The order of calls therefore matters: an expectation picks up where the Mix
 * before it left the clip.
 */
#include "devices/sound/SampleMixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<std::int16_t> Mix(SampleMixer& mixer, std::size_t frames) {
    // Filled with 777 beforehand, so a sample the mixer leaves unwritten shows up instead of
    // passing for silence.
    std::vector<std::int16_t> out(frames, 777);
    mixer.Mix(out.data(), out.size());
    return out;
}
}  // namespace

TEST(SampleMixerTest, VoicesAreScaledSummedAndClipped) {
    const std::vector<std::int16_t> a{1000, -1000, 30000, -30000}, b{500, 500, 30000, -30000};
    struct Case {
        float va, vb, master;
        std::vector<std::int16_t> want;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, {1500, -500, 32767, -32768}},  // the sum clips, it does not wrap
        {0.5f, 0.0f, 1.0f, {500, -500, 15000, -15000}},
        {1.0f, 1.0f, 0.0f, {0, 0, 0, 0}},                // muted
        {2.0f, -1.0f, 0.5f, {500, -500, 15000, -15000}},  // out-of-range volumes are clamped
    };
    // In the last row 2.0 acts as 1 and -1.0 as 0, so the first sample is 1000 * 1 * 0.5 = 500 and
    // b adds nothing.
    for (const Case& c : cases) {
        SampleMixer mixer;
        mixer.SetVolume(0, c.va);
        mixer.SetVolume(5, c.vb);
        mixer.SetMasterVolume(c.master);
        mixer.Play(0, a.data(), a.size(), false);
        mixer.Play(5, b.data(), b.size(), false);
        EXPECT_EQ(Mix(mixer, 4), c.want) << c.va << " " << c.vb << " " << c.master;
    }
}

TEST(SampleMixerTest, AClipEndsOnceOrLoopsSeamlessly) {
    const std::vector<std::int16_t> clip{1, 2, 3};
    SampleMixer mixer;
    mixer.Play(2, clip.data(), clip.size(), false);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{1, 2}));
    EXPECT_TRUE(mixer.Playing(2));
    EXPECT_EQ(Mix(mixer, 3), (std::vector<std::int16_t>{3, 0, 0}));
    EXPECT_FALSE(mixer.Playing(2));
    EXPECT_EQ(mixer.Clip(2), nullptr);

    mixer.Play(2, clip.data(), clip.size(), true);
    EXPECT_EQ(Mix(mixer, 7), (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1}));
    // Across the mixer's own block size as well.
    std::vector<std::int16_t> longer = Mix(mixer, 1500);
    EXPECT_EQ(longer[0], 2);
    // Seven samples were taken before this call, so index 1499 is sample 1506 of the loop; 1506 %
    // 3 is 0, which gives 1.
    EXPECT_EQ(longer[1499], static_cast<std::int16_t>(1 + (7 + 1499) % 3));
    EXPECT_TRUE(mixer.Playing(2));
}

TEST(SampleMixerTest, PauseHoldsTheVoiceWhereItWasAndHaltFreesIt) {
    const std::vector<std::int16_t> clip{10, 20, 30, 40}, other{-5};
    SampleMixer mixer;
    mixer.Play(63, clip.data(), clip.size(), false);
    EXPECT_EQ(Mix(mixer, 1), (std::vector<std::int16_t>{10}));
    mixer.Pause(63);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_TRUE(mixer.Playing(63)) << "a paused voice still counts as playing";
    mixer.Resume(63);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{20, 30}));
    EXPECT_EQ(mixer.Clip(63), clip.data());

    // The last sample, 40, is still unplayed here, so this Play replaces a voice in the middle of
    // its clip.
    mixer.Play(63, other.data(), other.size(), false);  // a new clip starts from its beginning
    EXPECT_EQ(mixer.Clip(63), other.data());
    mixer.Halt(63);
    EXPECT_FALSE(mixer.Playing(63));
    EXPECT_EQ(Mix(mixer, 1), (std::vector<std::int16_t>{0}));

    // Voices past the ends are ignored rather than written out of bounds.
    mixer.Play(64, clip.data(), clip.size(), false);
    mixer.Play(-1, clip.data(), clip.size(), false);
    EXPECT_FALSE(mixer.Playing(64));
    EXPECT_EQ(Mix(mixer, 1), (std::vector<std::int16_t>{0}));
}

namespace {
// Sample k of a pass is k + 1, and every call is recorded: a made clip must be asked only for
// runs inside its pass.
class Ramp final : public SampleSource {
public:
    explicit Ramp(std::size_t length) : length_(length) {}
    std::size_t Length() const override { return length_; }
    void Render(std::size_t position, std::int16_t* out, std::size_t count) const override {
        EXPECT_LE(position + count, length_);
        EXPECT_GT(count, 0u);
        for (std::size_t k = 0; k < count; ++k) out[k] = static_cast<std::int16_t>(position + k + 1);
    }

private:
    std::size_t length_;
};
}  // namespace

TEST(SampleMixerTest, AMadeClipPlaysLikeAKeptOne) {
    const Ramp ramp(700);  // longer than the mixer's block, so runs split at both
    SampleMixer mixer;
    mixer.SetVolume(1, 0.5f);
    mixer.Play(1, &ramp, true);
    EXPECT_EQ(mixer.Clip(1), &ramp);
    const std::vector<std::int16_t> out = Mix(mixer, 1600);
    // The indices sit on both sides of 512 and of the pass ends at 700 and 1400. At 699 the ramp
    // gives 700 / 2 = 350, and at 700 it starts over with 1 / 2, cut to 0.
    for (std::size_t i : {0u, 511u, 512u, 699u, 700u, 1399u, 1400u, 1599u})
        EXPECT_EQ(out[i], static_cast<std::int16_t>((i % 700 + 1) / 2)) << "sample " << i;

    // The loop stood at 1600 % 700 = 200; playing the same source again starts from 0 and keeps
    // the voice's half volume.
    mixer.Play(1, &ramp, false);
    mixer.Pause(1);
    EXPECT_EQ(Mix(mixer, 3), (std::vector<std::int16_t>{0, 0, 0}));
    mixer.Resume(1);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{0, 1}));  // (1 / 2, 2 / 2) at half volume
    // Two samples are gone, so 698 remain and asking for 700 runs past the end.
    Mix(mixer, 700);
    EXPECT_FALSE(mixer.Playing(1)) << "once through, then it ends";
    EXPECT_EQ(mixer.Clip(1), nullptr);
}
