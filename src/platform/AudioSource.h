#pragma once
// Plays one clip at a time on the engine's audio device. Each source has its own id on the
// device; a copy (Instantiate) gets a new one, so copies never stop each other's sound.
#include <memory>

#include "platform/AudioClip.h"
#include "platform/Component.h"

class AudioSource : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioSource>(*this); }

    // From the start of the clip; playing again while it plays starts it over. No clip: nothing.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    int SourceId() const { return id_; }

    void Awake() override;
    void OnDestroy() override;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;  // 0 to 1
    bool playOnAwake = false;

private:
    int id_;
    bool paused_ = false;
    bool used_ = false;  // has told the device something, so it has state to release
};
