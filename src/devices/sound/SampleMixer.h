#pragma once
// Mixes mono 16-bit clips into one output stream: a fixed set of voices, each playing a clip
// straight from its samples (no copy) or from a SampleSource that makes them as they play,
// once or looping, at its own volume, under a master volume. It does no locking: the audio
// device's callback and the game's thread must take turns (SdlAudio holds the device's lock
// around every call).
#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/sound/SampleSource.h"

class SampleMixer {
public:
    static constexpr int kVoices = 64;

    // Starts `voice` on the clip from its first sample; the samples must outlive the voice
    // (Halt it before they go).
    void Play(int voice, const std::int16_t* samples, std::size_t count, bool loop);
    // The same for a made clip; the source must outlive the voice too.
    void Play(int voice, const SampleSource* source, bool loop);
    void Halt(int voice);
    void Pause(int voice);
    void Resume(int voice);
    // Started and not yet at its end; a paused voice still counts.
    bool Playing(int voice) const;
    // What a playing voice plays from (its samples or its source), nullptr when it is not
    // playing.
    const void* Clip(int voice) const;
    // 0 silent to 1 as recorded; out-of-range values are clamped.
    void SetVolume(int voice, float volume);
    void SetMasterVolume(float volume);

    // Fills `out` with the next `frames` samples of every playing voice, summed and clipped.
    void Mix(std::int16_t* out, std::size_t frames);

private:
    struct Voice {
        const std::int16_t* samples = nullptr;
        const SampleSource* source = nullptr;
        std::size_t count = 0, position = 0;
        int gain = kUnity;  // volume in 1/kUnity steps
        bool loop = false, paused = false;
    };
    static constexpr int kUnity = 4096;
    static int Gain(float volume);
    static bool Sounding(const Voice& v) { return v.samples || v.source; }
    static void Stop(Voice& v);
    Voice* At(int voice);
    const Voice* At(int voice) const;

    std::array<Voice, kVoices> voices_{};
    int master_ = kUnity;
};
