#pragma once
// The audio device of headless runs and of machines without a sound card: nothing is heard,
// but every source keeps its state so the game sees the same answers as with real sound.
//
// Nothing moves the silent clock unless someone calls Advance: the engine does not, so a
// source plays until it is stopped. Advance(seconds) lets a clip end after its length.
#include <vector>

#include "platform/AudioDevice.h"

class SilentAudio : public AudioDevice {
public:
    SilentAudio();

    bool Preload(AudioClip& clip) override;
    void Play(int sourceId, const AudioClip& clip, bool loop, float volume) override;
    void Pause(int sourceId) override;
    void Resume(int sourceId) override;
    void Stop(int sourceId) override;
    bool IsPlaying(int sourceId) const override;
    void Release(int sourceId) override;

    // Moves the sounding sources on; a clip that is not looping stops once its length is up.
    void Advance(double seconds);

private:
    struct Source {
        int id = 0;
        bool playing = false;
        bool paused = false;
        bool loop = false;
        double remaining = 0.0;  // seconds left of a clip that does not loop
    };
    Source* Find(int sourceId);
    const Source* Find(int sourceId) const;

    std::vector<Source> sources_;  // few; a linear search beats a map here
};
