#include "devices/web/WebAudio.h"

#include <algorithm>

#include <emscripten/emscripten.h>

#include <cstdint>

#include "devices/sound/SoundSynth.h"
#include "platform/Log.h"

namespace {
constexpr int kRate = 44100;
}

// The page's side: a context, the clips' buffers, and per source its playing node.
EM_JS(int, shunt_audio_open, (), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    const audio = {ctx: new Context(), buffers: [], sources: new Map(), master: null};
    audio.master = audio.ctx.createGain();
    audio.master.connect(audio.ctx.destination);
    const resume = () => { if (audio.ctx.state === 'suspended' && !audio.hidden) audio.ctx.resume(); };
    for (const type of ['touchend', 'pointerdown', 'mousedown', 'keydown'])
        window.addEventListener(type, resume, {capture: true, passive: true});
    Module.shuntAudio = audio;
    return 1;
});

EM_JS(void, shunt_audio_close, (), {
    const audio = Module.shuntAudio;
    if (!audio) return;
    for (const s of audio.sources.values()) if (s.node) try { s.node.stop(); } catch (e) {}
    audio.ctx.close();
    Module.shuntAudio = null;
});

// The pointer is a byte address, so halving it gives the index into the 16-bit heap view. Dividing
// by 32768 brings samples into -1 to 1: 16384 becomes 0.5. The data is copied, so the caller may
// free its samples afterwards. An empty clip still gets one frame, because createBuffer refuses a
// length of zero.
EM_JS(int, shunt_audio_clip, (const std::int16_t* samples, int frames, int rate), {
    const audio = Module.shuntAudio;
    const buffer = audio.ctx.createBuffer(1, Math.max(1, frames), rate);
    const data = buffer.getChannelData(0);
    const from = samples >> 1;
    for (let i = 0; i < frames; ++i) data[i] = HEAP16[from + i] / 32768;
    audio.buffers.push(buffer);
    return audio.buffers.length - 1;
});

EM_JS(void, shunt_audio_play, (int source, int clip, int loop, double volume), {
    const audio = Module.shuntAudio;
    let s = audio.sources.get(source);
    if (s && s.node) try { s.node.stop(); } catch (e) {}
    if (!s) {
        s = {gain: audio.ctx.createGain()};
        s.gain.connect(audio.master);
        audio.sources.set(source, s);
    }
    s.clip = clip;
    s.loop = !!loop;
    s.gain.gain.value = volume;
    s.offset = 0;
    s.start = function(offset) {
        // A buffer source node can be started only once, so each start or resume makes a new one,
        // while the gain node stays with the source.
        const node = audio.ctx.createBufferSource();
        node.buffer = audio.buffers[this.clip];
        node.loop = this.loop;
        node.connect(this.gain);
        node.start(0, offset);
        this.node = node;
        // The clock time at which the clip would have begun from its start. Resumed 3 s in when
        // the clock reads 10, this is 7, so a pause at 12 finds 5 s played.
        this.startedAt = audio.ctx.currentTime - offset;
    };
    s.start(0);
});

// The node cannot be continued once stopped, so the position is kept in offset. A loop wraps (25 s
// into a 10 s loop gives 5), while a one-shot is capped at its duration, which resume takes as
// finished.
EM_JS(void, shunt_audio_pause, (int source), {
    const s = Module.shuntAudio.sources.get(source);
    if (!s || !s.node) return;
    const duration = s.node.buffer.duration;
    const played = Module.shuntAudio.ctx.currentTime - s.startedAt;
    s.offset = s.loop ? played % duration : Math.min(played, duration);
    try { s.node.stop(); } catch (e) {}
    s.node = null;
});

EM_JS(void, shunt_audio_resume, (int source), {
    const s = Module.shuntAudio.sources.get(source);
    if (!s || s.node || s.clip === undefined) return;
    if (!s.loop && s.offset >= Module.shuntAudio.buffers[s.clip].duration) return;
    s.start(s.offset);
});

EM_JS(void, shunt_audio_stop, (int source, int forget), {
    const audio = Module.shuntAudio;
    const s = audio.sources.get(source);
    if (!s) return;
    if (s.node) try { s.node.stop(); } catch (e) {}
    s.node = null;
    if (forget) {
        // Forgetting a source cuts its gain node off the master, and the next play builds a new
        // one; a plain stop keeps it for reuse.
        s.gain.disconnect();
        audio.sources.delete(source);
    }
});

EM_JS(void, shunt_audio_master, (double volume), { Module.shuntAudio.master.gain.value = volume; });

// The hidden flag is set as well, so that a key or touch listener does not wake the context while
// the page is hidden.
EM_JS(void, shunt_audio_suspend, (int suspended), {
    const audio = Module.shuntAudio;
    audio.hidden = !!suspended;
    if (suspended) audio.ctx.suspend(); else audio.ctx.resume();
});

WebAudio::WebAudio() {
    open_ = shunt_audio_open() != 0;
    if (!open_) Log::Warning("no Web Audio in this browser: the game is silent");
}

WebAudio::~WebAudio() {
    if (open_) shunt_audio_close();
}

// The result points into clips_, so it holds only until the next clip is added.
const WebAudio::Clip* WebAudio::FindClip(const AudioClip& clip) {
    for (const Clip& c : clips_)
        if (c.name == clip.name && c.kind == clip.kind) return &c;
    return nullptr;
}

bool WebAudio::Preload(AudioClip& clip) {
    silent_.Preload(clip);
    // Without a context there is nothing to render for, and the clip still counts as loaded.
    if (!open_) return true;
    if (FindClip(clip)) return true;
    const std::vector<std::int16_t> samples = SoundSynth::Render(clip.name, clip.kind, kRate, 1);
    Clip c;
    c.name = clip.name;
    c.kind = clip.kind;
    c.id = shunt_audio_clip(samples.data(), static_cast<int>(samples.size()), kRate);
    clips_.push_back(c);
    return true;
}

void WebAudio::Play(int sourceId, const AudioClip& clip, bool loop, float volume) {
    silent_.Play(sourceId, clip, loop, volume);
    if (!open_) return;
    const Clip* c = FindClip(clip);
    if (!c) {
        // Preload wants a clip it may change and this one is const, hence the copy; the second
        // lookup finds the entry just added.
        AudioClip copy = clip;
        Preload(copy);
        c = FindClip(clip);
    }
    // The mix is multiplied in when the clip starts: volume 0.5 with effects at 0.8 plays at 0.4.
    if (c) shunt_audio_play(sourceId, c->id, loop ? 1 : 0, volume * (c->kind == AudioClip::Kind::Music ? music_ : sound_));
}

void WebAudio::Pause(int sourceId) {
    silent_.Pause(sourceId);
    if (open_) shunt_audio_pause(sourceId);
}

void WebAudio::Resume(int sourceId) {
    silent_.Resume(sourceId);
    if (open_) shunt_audio_resume(sourceId);
}

void WebAudio::Stop(int sourceId) {
    silent_.Stop(sourceId);
    if (open_) shunt_audio_stop(sourceId, 0);
}

bool WebAudio::IsPlaying(int sourceId) const { return silent_.IsPlaying(sourceId); }

void WebAudio::Release(int sourceId) {
    silent_.Release(sourceId);
    if (open_) shunt_audio_stop(sourceId, 1);
}

void WebAudio::SetMuted(bool muted) {
    // Kept apart from gameMuted_, so that lifting one mute leaves the other in force.
    muted_ = muted;
    if (open_) shunt_audio_master(Muted() ? 0.0 : 1.0);
}

void WebAudio::SetMix(float sound, float music, bool muted) {
    sound_ = std::clamp(sound, 0.0f, 1.0f);
    music_ = std::clamp(music, 0.0f, 1.0f);
    gameMuted_ = muted;
    if (open_) shunt_audio_master(Muted() ? 0.0 : 1.0);
}

void WebAudio::Suspend(bool suspended) {
    if (open_) shunt_audio_suspend(suspended ? 1 : 0);
}
