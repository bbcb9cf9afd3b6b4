#pragma once
// The desktop audio device: SDL2's audio device fed by our own mixer (SampleMixer), one voice
// per playing source, every clip synthesised at Preload (SoundSynth) except the music, which
// is made as it plays. The device is opened
// once per process (closing it is slow) and kept open; with no audio device it says so once
// and plays silently, keeping the sources' state so the game sees the same answers either way.
// (Our mixer and not SDL2_mixer: that library loads some twenty codec libraries the game's
// synthesised sounds never use, 4 MB of memory.)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/sound/SampleSource.h"
#include "platform/AudioClip.h"
#include "platform/AudioDevice.h"
#include "platform/SilentAudio.h"

class SdlAudio : public AudioDevice {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool Preload(AudioClip& clip) override;
    void Play(int sourceId, const AudioClip& clip, bool loop, float volume) override;
    void Pause(int sourceId) override;
    void Resume(int sourceId) override;
    void Stop(int sourceId) override;
    bool IsPlaying(int sourceId) const override;
    void Release(int sourceId) override;

    // False when there is no sound device and everything is silent.
    bool HasDevice() const { return open_; }
    // The shell's mute (--mute, a game re-simulated unseen), over the player's own.
    void SetMuted(bool muted);
    bool Muted() const { return muted_ || gameMuted_; }
    // The player's mix, from the game's settings.
    void SetMix(float sound, float music, bool muted) override;
    // 0 to 1 each; music is what plays clips of kind Music.
    void SetVolumes(float sound, float music);
    // The shell's pause: holds every sounding source and lets go of exactly those again,
    // so a source the game paused itself stays paused.
    void PauseAll();
    void ResumeAll();
    // Moves the silent stand-in's clock on (no device only), so clips still end.
    void Advance(double seconds);

    // Before SDL_Quit: the device has to be opened again after it.
    static void CloseMixer();

private:
    struct Clip {
        std::string name;
        AudioClip::Kind kind = AudioClip::Kind::Effect;
        std::vector<std::int16_t> samples;  // the mixer plays from here, not a copy
        std::unique_ptr<const SampleSource> source;  // or from here: the music, made as it plays
        const void* Identity() const { return source ? static_cast<const void*>(source.get()) : samples.data(); }
    };
    struct Source {
        int id = 0;
        int channel = -1;  // its mixer voice
        const Clip* clip = nullptr;
        float volume = 1.0f;
        bool paused = false;       // by the game
        bool shellPaused = false;  // by PauseAll
    };
    Clip* FindClip(const AudioClip& clip);
    Source* FindSource(int sourceId);
    const Source* FindSource(int sourceId) const;
    int FreeChannel();
    void ApplyVolume(const Source& s) const;

    bool open_ = false;
    bool muted_ = false;
    bool gameMuted_ = false;
    float soundVolume_ = 1.0f, musicVolume_ = 1.0f;
    std::vector<std::unique_ptr<Clip>> clips_;
    std::vector<Source> sources_;
    SilentAudio silent_;
};
