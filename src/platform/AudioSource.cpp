/*
 * Turns a source's calls into calls on the engine's audio device, keyed by the source's id. Play
 * marks the source as used; before that, Stop, isPlaying and OnDestroy leave the device alone. The
 * paused state is kept here because the device reports a paused source as not playing.
 */
#include "platform/AudioSource.h"

#include <algorithm>
#include <atomic>

#include "platform/AudioDevice.h"
#include "platform/Engine.h"

namespace {
int NextSourceId() {
    // Atomic, so two sources never draw the same id even when made on different threads.
    static std::atomic<int> next{1};
    return next++;
}
}  // namespace

AudioSource::AudioSource() : id_(NextSourceId()) {}

// `used_` and `paused_` are left at false: the new id has no sound on the device yet.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      playOnAwake(other.playOnAwake),
      id_(NextSourceId()) {}

void AudioSource::Play() {
    if (!clip) return;
    used_ = true;
    paused_ = false;
    engine().audio().Play(id_, *clip, loop, std::clamp(volume, 0.0f, 1.0f));
    if (engine().Tracing()) engine().TraceEvent("sound", {{"clip", clip->name}});
}

void AudioSource::Pause() {
    if (paused_ || !isPlaying()) return;
    engine().audio().Pause(id_);
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    engine().audio().Resume(id_);
    paused_ = false;
}

void AudioSource::Stop() {
    paused_ = false;
    if (!used_) return;
    engine().audio().Stop(id_);
}

bool AudioSource::isPlaying() const { return used_ && engine().audio().IsPlaying(id_); }

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    if (!used_) return;
    AudioDevice& device = engine().audio();
    // Stop comes before Release, after which the device may have forgotten the id.
    device.Stop(id_);
    device.Release(id_);
    used_ = false;
    paused_ = false;
}
