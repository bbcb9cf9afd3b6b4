#pragma once
// Where sound goes: the SDL mixer on the desktop, silence or a recorder headless. Sources are
// known by the id their AudioSource was given; one sound per source at a time.
class AudioClip;

class AudioDevice {
public:
    virtual ~AudioDevice();

    // Gets the clip's samples ready so the first Play does not stall; false when it cannot.
    virtual bool Preload(AudioClip& clip) = 0;
    // Starts `clip` from its beginning on the source, replacing whatever the source played.
    virtual void Play(int sourceId, const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Pause(int sourceId) = 0;
    virtual void Resume(int sourceId) = 0;
    virtual void Stop(int sourceId) = 0;
    // True while the source is sounding: false once stopped, finished or paused.
    virtual bool IsPlaying(int sourceId) const = 0;
    // The source is gone for good; the device may forget it.
    virtual void Release(int /*sourceId*/) {}
    // The player's mix: effects and music each 0 to 1, and mute. A silent device ignores it.
    virtual void SetMix(float /*sound*/, float /*music*/, bool /*muted*/) {}
};
