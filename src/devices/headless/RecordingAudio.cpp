/*
 * Appends each request to in-memory lists and then hands it on to SilentAudio, which keeps the
 * actual source behaviour.
 */
#include "devices/headless/RecordingAudio.h"

#include "platform/AudioClip.h"

RecordingAudio::RecordingAudio() {
    plays_.reserve(256);
    calls_.reserve(512);
}

bool RecordingAudio::Preload(AudioClip& clip) {
    // Goes to its own list only, so preloads do not show up among the calls.
    preloaded_.push_back(clip.name);
    return SilentAudio::Preload(clip);
}

void RecordingAudio::Play(int sourceId, const AudioClip& clip, bool loop, float volume) {
    // A play is written twice: here with its details, and in calls_ to keep its order among pauses
    // and stops. The name is copied, so the record does not depend on the clip living on.
    plays_.push_back(Played{sourceId, clip.name, loop, volume});
    calls_.push_back(Call{Call::Kind::Play, sourceId});
    SilentAudio::Play(sourceId, clip, loop, volume);
}

void RecordingAudio::Pause(int sourceId) {
    calls_.push_back(Call{Call::Kind::Pause, sourceId});
    SilentAudio::Pause(sourceId);
}

void RecordingAudio::Resume(int sourceId) {
    calls_.push_back(Call{Call::Kind::Resume, sourceId});
    SilentAudio::Resume(sourceId);
}

void RecordingAudio::Stop(int sourceId) {
    calls_.push_back(Call{Call::Kind::Stop, sourceId});
    SilentAudio::Stop(sourceId);
}

void RecordingAudio::Release(int sourceId) {
    calls_.push_back(Call{Call::Kind::Release, sourceId});
    SilentAudio::Release(sourceId);
}

std::vector<std::string> RecordingAudio::ClipNames() const {
    std::vector<std::string> names;
    names.reserve(plays_.size());
    for (const Played& p : plays_) names.push_back(p.clip);
    return names;
}

void RecordingAudio::Clear() {
    // The base class is not told, so only the lists change.
    plays_.clear();
    calls_.clear();
    preloaded_.clear();
}
