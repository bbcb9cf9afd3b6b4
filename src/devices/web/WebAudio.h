#pragma once
// Sound in the browser: Web Audio, one buffer per clip synthesised at Preload (SoundSynth),
// one buffer source per playing source. Browsers start audio suspended until the page is
// touched; it is resumed on the first touch, click or key. What the game asks (is a source
// playing) is answered by a silent stand-in on the game's clock, so the answers never hang on
// whether the page has been touched yet.
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/AudioDevice.h"
#include "platform/SilentAudio.h"

class WebAudio : public AudioDevice {
public:
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool Preload(AudioClip& clip) override;
    void Play(int sourceId, const AudioClip& clip, bool loop, float volume) override;
    void Pause(int sourceId) override;
    void Resume(int sourceId) override;
    void Stop(int sourceId) override;
    bool IsPlaying(int sourceId) const override;
    void Release(int sourceId) override;

    // False when the browser has no Web Audio: everything is silent then.
    bool HasDevice() const { return open_; }
    // The page's own mute (a run with mute on), over the player's.
    void SetMuted(bool muted);
    bool Muted() const { return muted_ || gameMuted_; }
    // The player's mix: effects and music scale what each clip plays at.
    void SetMix(float sound, float music, bool muted) override;
    // The page hidden or shown: the whole context sleeps.
    void Suspend(bool suspended);
    // Moves the silent stand-in's clock on, so clips end for the game as they do for the ear.
    void Advance(double seconds) { silent_.Advance(seconds); }

private:
    struct Clip {
        std::string name;
        AudioClip::Kind kind = AudioClip::Kind::Effect;
        int id = 0;  // the buffer's index on the page
    };
    const Clip* FindClip(const AudioClip& clip);

    bool open_ = false;
    bool muted_ = false;
    bool gameMuted_ = false;
    float sound_ = 1.0f, music_ = 1.0f;
    std::vector<Clip> clips_;
    SilentAudio silent_;
};
