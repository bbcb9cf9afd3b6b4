/*
 * Keeps play, pause and loop flags per source id in one unordered list. Play adds an entry on
 * first use and Release drops it; other calls with an unknown id do nothing or answer false.
 * Advance alone ends clips by time.
 */
#include "platform/SilentAudio.h"

#include "platform/AudioClip.h"

SilentAudio::SilentAudio() { sources_.reserve(32); }

bool SilentAudio::Preload(AudioClip& /*clip*/) { return true; }

void SilentAudio::Play(int sourceId, const AudioClip& clip, bool loop, float /*volume*/) {
    Source* s = Find(sourceId);
    if (!s) {
        sources_.push_back(Source{sourceId});
        s = &sources_.back();
    }
    s->playing = true;
    s->paused = false;
    s->loop = loop;
    // A length that is zero, negative or NaN counts as 0, so such a clip, if not looping, ends at
    // the first Advance that reaches it.
    s->remaining = clip.length > 0.0f ? static_cast<double>(clip.length) : 0.0;
}

void SilentAudio::Pause(int sourceId) {
    if (Source* s = Find(sourceId); s && s->playing) s->paused = true;
}

void SilentAudio::Resume(int sourceId) {
    if (Source* s = Find(sourceId)) s->paused = false;
}

void SilentAudio::Stop(int sourceId) {
    if (Source* s = Find(sourceId)) {
        s->playing = false;
        s->paused = false;
    }
}

bool SilentAudio::IsPlaying(int sourceId) const {
    const Source* s = Find(sourceId);
    return s && s->playing && !s->paused;
}

void SilentAudio::Release(int sourceId) {
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i].id == sourceId) {
            // The last entry fills the gap, so order is not kept and a pointer from Find may then
            // name another source.
            sources_[i] = sources_.back();
            sources_.pop_back();
            return;
        }
}

void SilentAudio::Advance(double seconds) {
    // Written negated so that NaN is turned away too.
    if (!(seconds > 0.0)) return;
    for (Source& s : sources_) {
        if (!s.playing || s.paused || s.loop) continue;
        s.remaining -= seconds;
        if (s.remaining <= 0.0) {
            s.remaining = 0.0;
            s.playing = false;
        }
    }
}

SilentAudio::Source* SilentAudio::Find(int sourceId) {
    for (Source& s : sources_)
        if (s.id == sourceId) return &s;
    return nullptr;
}

const SilentAudio::Source* SilentAudio::Find(int sourceId) const {
    for (const Source& s : sources_)
        if (s.id == sourceId) return &s;
    return nullptr;
}
