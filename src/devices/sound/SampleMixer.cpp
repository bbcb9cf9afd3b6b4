#include "devices/sound/SampleMixer.h"

#include <algorithm>
#include <cmath>

int SampleMixer::Gain(float volume) {
    if (!(volume > 0.0f)) return 0;  // NaN too
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * kUnity));
}

SampleMixer::Voice* SampleMixer::At(int voice) {
    return voice >= 0 && voice < kVoices ? &voices_[static_cast<std::size_t>(voice)] : nullptr;
}

const SampleMixer::Voice* SampleMixer::At(int voice) const {
    return voice >= 0 && voice < kVoices ? &voices_[static_cast<std::size_t>(voice)] : nullptr;
}

void SampleMixer::Play(int voice, const std::int16_t* samples, std::size_t count, bool loop) {
    Voice* v = At(voice);
    if (!v) return;
    const int gain = v->gain;
    *v = Voice{};
    v->gain = gain;
    if (!samples || count == 0) return;
    v->samples = samples;
    v->count = count;
    v->loop = loop;
}

void SampleMixer::Halt(int voice) {
    if (Voice* v = At(voice)) {
        v->samples = nullptr;
        v->count = v->position = 0;
        v->paused = false;
    }
}

void SampleMixer::Pause(int voice) {
    if (Voice* v = At(voice); v && v->samples) v->paused = true;
}

void SampleMixer::Resume(int voice) {
    if (Voice* v = At(voice)) v->paused = false;
}

bool SampleMixer::Playing(int voice) const {
    const Voice* v = At(voice);
    return v && v->samples;
}

const std::int16_t* SampleMixer::Clip(int voice) const {
    const Voice* v = At(voice);
    return v ? v->samples : nullptr;
}

void SampleMixer::SetVolume(int voice, float volume) {
    if (Voice* v = At(voice)) v->gain = Gain(volume);
}

void SampleMixer::SetMasterVolume(float volume) { master_ = Gain(volume); }

void SampleMixer::Mix(std::int16_t* out, std::size_t frames) {
    // Summed in 32 bits: each voice's term stays within 16 bits, so 64 of them cannot overflow.
    constexpr std::size_t kBlock = 512;
    std::array<std::int32_t, kBlock> sum{};
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kBlock, frames - done);
        std::fill_n(sum.begin(), n, 0);
        for (Voice& v : voices_) {
            if (!v.samples || v.paused) continue;
            const std::int32_t gain = v.gain;
            for (std::size_t i = 0; i < n && v.samples; ++i) {
                sum[i] += (v.samples[v.position] * gain) / kUnity;
                if (++v.position == v.count) {
                    if (v.loop)
                        v.position = 0;
                    else
                        v.samples = nullptr;  // ended: no longer playing
                }
            }
            if (!v.samples) v.count = v.position = 0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t s = static_cast<std::int32_t>((static_cast<std::int64_t>(sum[i]) * master_) / kUnity);
            out[done + i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(s, -32768, 32767));
        }
        done += n;
    }
}
