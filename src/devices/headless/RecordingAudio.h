#pragma once
// Silent audio that also writes down what the game asked of it, in order, so tests and
// headless runs can check which sounds played.
#include <string>
#include <vector>

#include "platform/SilentAudio.h"

class RecordingAudio : public SilentAudio {
public:
    struct Played {
        int sourceId = 0;
        std::string clip;
        bool loop = false;
        float volume = 1.0f;
    };
    // Every call that changes a source, Play included.
    struct Call {
        enum class Kind { Play, Pause, Resume, Stop, Release };
        Kind kind = Kind::Play;
        int sourceId = 0;
    };

    RecordingAudio();

    bool Preload(AudioClip& clip) override;
    void Play(int sourceId, const AudioClip& clip, bool loop, float volume) override;
    void Pause(int sourceId) override;
    void Resume(int sourceId) override;
    void Stop(int sourceId) override;
    void Release(int sourceId) override;

    const std::vector<Played>& Plays() const { return plays_; }
    const std::vector<Call>& Calls() const { return calls_; }
    // Clip names of the plays, in order.
    std::vector<std::string> ClipNames() const;
    // Clip names Preload was asked for, in order.
    const std::vector<std::string>& Preloaded() const { return preloaded_; }
    // Forgets the record; sources keep playing.
    void Clear();

private:
    std::vector<Played> plays_;
    std::vector<Call> calls_;
    std::vector<std::string> preloaded_;
};
