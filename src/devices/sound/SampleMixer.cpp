/*
 * Adds up to 64 voices into one 16-bit stream using whole-number arithmetic. Play, Pause,
 * SetVolume and the other controls only edit a voice's record. Mix reads those records, advances
 * each position and stops a voice that reaches its end. A voice sounds while it has samples or a
 * source, so clearing both pointers is what ends it.
 */
#include "devices/sound/SampleMixer.h"

#include <algorithm>
#include <cmath>

// Turns a volume into steps of 1/4096: 0.5 gives 2048, and 2.0 is held at 4096.
int SampleMixer::Gain(float volume) {
    if (!(volume > 0.0f)) return 0;  // NaN too
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * kUnity));
}

// Null for a number outside 0 to 63, which the callers turn into doing nothing.
SampleMixer::Voice* SampleMixer::At(int voice) {
    return voice >= 0 && voice < kVoices ? &voices_[static_cast<std::size_t>(voice)] : nullptr;
}

const SampleMixer::Voice* SampleMixer::At(int voice) const {
    return voice >= 0 && voice < kVoices ? &voices_[static_cast<std::size_t>(voice)] : nullptr;
}

void SampleMixer::Play(int voice, const std::int16_t* samples, std::size_t count, bool loop) {
    Voice* v = At(voice);
    if (!v) return;
    // The volume belongs to the voice, not the clip, so it is carried across the reset.
    const int gain = v->gain;
    *v = Voice{};
    v->gain = gain;
    // An empty clip must not start: looping with a count of 0, Mix would never advance.
    if (!samples || count == 0) return;
    v->samples = samples;
    v->count = count;
    v->loop = loop;
}

void SampleMixer::Play(int voice, const SampleSource* source, bool loop) {
    Voice* v = At(voice);
    if (!v) return;
    const int gain = v->gain;
    *v = Voice{};
    v->gain = gain;
    if (!source || source->Length() == 0) return;
    v->source = source;
    v->count = source->Length();
    v->loop = loop;
}

void SampleMixer::Stop(Voice& v) {
    v.samples = nullptr;
    v.source = nullptr;
    v.count = v.position = 0;
    v.paused = false;
}

void SampleMixer::Halt(int voice) {
    if (Voice* v = At(voice)) Stop(*v);
}

void SampleMixer::Pause(int voice) {
    if (Voice* v = At(voice); v && Sounding(*v)) v->paused = true;
}

void SampleMixer::Resume(int voice) {
    if (Voice* v = At(voice)) v->paused = false;
}

bool SampleMixer::Playing(int voice) const {
    const Voice* v = At(voice);
    return v && Sounding(*v);
}

const void* SampleMixer::Clip(int voice) const {
    const Voice* v = At(voice);
    if (!v) return nullptr;
    return v->samples ? static_cast<const void*>(v->samples) : static_cast<const void*>(v->source);
}

void SampleMixer::SetVolume(int voice, float volume) {
    if (Voice* v = At(voice)) v->gain = Gain(volume);
}

void SampleMixer::SetMasterVolume(float volume) { master_ = Gain(volume); }

void SampleMixer::Mix(std::int16_t* out, std::size_t frames) {
    // Summed in 32 bits: each voice's term stays within 16 bits, so 64 of them cannot overflow.
    constexpr std::size_t kBlock = 512;
    std::array<std::int32_t, kBlock> sum{};
    std::array<std::int16_t, kBlock> made{};
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kBlock, frames - done);
        std::fill_n(sum.begin(), n, 0);
        for (Voice& v : voices_) {
            if (!Sounding(v) || v.paused) continue;
            const std::int32_t gain = v.gain;
            // Runs up to the clip's end, where it loops or stops.
            for (std::size_t i = 0; i < n && Sounding(v);) {
                // A looping clip of 300 samples fills a block of 512 in runs of 300 and 212. A run
                // never exceeds kBlock, so `made` can hold it.
                const std::size_t run = std::min(n - i, v.count - v.position);
                const std::int16_t* from = v.samples ? v.samples + v.position : made.data();
                if (!v.samples) v.source->Render(v.position, made.data(), run);
                for (std::size_t k = 0; k < run; ++k) sum[i + k] += (from[k] * gain) / kUnity;
                i += run;
                v.position += run;
                if (v.position == v.count) {
                    if (v.loop)
                        v.position = 0;
                    else
                        Stop(v);  // ended: no longer playing
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            // 64 full voices times 4096 passes 32 bits, hence the 64-bit product. Clamping comes
            // after the master volume, so two voices at 30000 under a master of 0.5 come out as
            // 30000, unclipped.
            const std::int32_t s = static_cast<std::int32_t>((static_cast<std::int64_t>(sum[i]) * master_) / kUnity);
            out[done + i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(s, -32768, 32767));
        }
        done += n;
    }
}
