/*
 * Gives each playing source a voice of one process-wide mixer, which SDL's audio thread drains
 * through a callback. Play finds or makes the clip and the source, claims a voice and points the
 * mixer at the clip's own data; later calls reach that voice through the source's channel. Clips
 * therefore have to outlive the voices reading them. The game's thread holds DeviceLock while it
 * works on a running mixer, because the callback can come at any moment. Without a device,
 * playback calls go to silent_ instead.
 */
#include "devices/sdl/SdlAudio.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "devices/sound/SampleMixer.h"
#include "devices/sound/SoundSynth.h"
#include "platform/Log.h"

namespace {
constexpr int kRate = 44100;
// Every sound is the same in both ears: one channel halves the buffers and the mixing, and
// SDL spreads it over the speakers.
constexpr int kOutputChannels = 1;

enum class DeviceState { Unopened, Open, Failed };
DeviceState g_state = DeviceState::Unopened;
SDL_AudioDeviceID g_device = 0;
// Lives as long as the device: the callback mixes from it on SDL's audio thread.
SampleMixer g_mixer;

// SDL counts the buffer in bytes, the mixer in 16-bit samples: 2048 bytes are mixed as 1024
// samples.
void MixInto(void*, Uint8* stream, int bytes) {
    g_mixer.Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

// The game's thread and the audio callback take turns on the mixer.
class DeviceLock {
public:
    DeviceLock() { SDL_LockAudioDevice(g_device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(g_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

bool OpenDevice() {
    if (g_state != DeviceState::Unopened) return g_state == DeviceState::Open;
    // Set before trying, so the early returns below leave Failed behind and the next SdlAudio
    // neither retries nor warns again until CloseMixer resets the state.
    g_state = DeviceState::Failed;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("no audio device (") + SDL_GetError() + "), playing silently");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = MixInto;
    // No format changes allowed: the synthesised buffers are made for exactly this format,
    // and SDL converts for a device that wants another.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (g_device == 0) {
        Log::Warning(std::string("no audio device (") + SDL_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused, so the callback is not running yet and the mixer can be replaced
    // without the lock. Unpausing has to come after.
    g_mixer = SampleMixer{};
    SDL_PauseAudioDevice(g_device, 0);
    g_state = DeviceState::Open;
    return true;
}
}  // namespace

SdlAudio::SdlAudio() {
    open_ = OpenDevice();
    if (open_) {
        DeviceLock lock;
        // The mixer outlives SdlAudio objects, so a master volume of 0 left by a muted predecessor
        // is undone here.
        g_mixer.SetMasterVolume(1.0f);
    }
    sources_.reserve(32);
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // The clips' samples go with this object: no voice may still be reading them.
    DeviceLock lock;
    for (const Source& s : sources_)
        if (s.channel >= 0) g_mixer.Halt(s.channel);
}

// Closing the device ends the callbacks. A Failed state is reset too, so the next SdlAudio tries
// to open the device afresh.
void SdlAudio::CloseMixer() {
    if (g_state == DeviceState::Open) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_state = DeviceState::Unopened;
}

SdlAudio::Clip* SdlAudio::FindClip(const AudioClip& clip) {
    for (auto& c : clips_)
        if (c->name == clip.name && c->kind == clip.kind) return c.get();
    return nullptr;
}

SdlAudio::Source* SdlAudio::FindSource(int sourceId) {
    for (Source& s : sources_)
        if (s.id == sourceId) return &s;
    return nullptr;
}

const SdlAudio::Source* SdlAudio::FindSource(int sourceId) const {
    for (const Source& s : sources_)
        if (s.id == sourceId) return &s;
    return nullptr;
}

// Clips are keyed by name and kind, and one already held is not made again. A stream is asked for
// first, and the whole sound is rendered only when there is none. A clip with neither is not
// stored, so a later call tries again.
bool SdlAudio::Preload(AudioClip& clip) {
    if (!open_) return silent_.Preload(clip);
    if (FindClip(clip)) return true;
    auto c = std::make_unique<Clip>();
    c->name = clip.name;
    c->kind = clip.kind;
    c->source = SoundSynth::Stream(clip.name, clip.kind, kRate);
    if (!c->source) c->samples = SoundSynth::Render(clip.name, clip.kind, kRate, kOutputChannels);
    if (c->samples.empty() && !c->source) {
        Log::Warning("sound '" + clip.name + "' has no samples");
        return false;
    }
    clips_.push_back(std::move(c));
    return true;
}

// Needs the device lock, as the second pass asks the mixer. A source keeps its voice after its
// sound ends, so the first pass looks for a voice without an owner and the second takes over a
// finished one. The robbed source gets channel -1, which cuts its tie to the voice. The caller has
// to store the result, as nothing else marks the voice as taken.
int SdlAudio::FreeChannel() {
    for (int ch = 0; ch < SampleMixer::kVoices; ++ch)
        if (std::none_of(sources_.begin(), sources_.end(), [ch](const Source& s) { return s.channel == ch; }))
            return ch;
    // Every voice has an owner: take one from a source that has gone quiet.
    for (Source& s : sources_)
        if (s.channel >= 0 && !g_mixer.Playing(s.channel)) {
            const int ch = s.channel;
            s.channel = -1;
            return ch;
        }
    return -1;
}

// Runs under the caller's lock. A source volume of 0.8 with a category volume of 0.5 gives 0.4.
// Muting is not applied here but through the master volume.
void SdlAudio::ApplyVolume(const Source& s) const {
    if (s.channel < 0 || !s.clip) return;
    const float category = s.clip->kind == AudioClip::Kind::Music ? musicVolume_ : soundVolume_;
    g_mixer.SetVolume(s.channel, std::clamp(s.volume * category, 0.0f, 1.0f));
}

void SdlAudio::Play(int sourceId, const AudioClip& clip, bool loop, float volume) {
    if (!open_) return silent_.Play(sourceId, clip, loop, volume);
    Clip* c = FindClip(clip);
    if (!c) {
        AudioClip copy = clip;  // a clip played without a preload is made now
        if (!Preload(copy)) return;
        c = FindClip(clip);
    }
    Source* s = FindSource(sourceId);
    if (!s) {
        // Growing the vector can move the sources, so the pointer is taken after the push.
        sources_.push_back(Source{sourceId});
        s = &sources_.back();
    }
    DeviceLock lock;
    if (s->channel < 0) s->channel = FreeChannel();
    if (s->channel < 0) return;  // every voice busy: this one goes unheard
    s->clip = c;
    s->volume = volume;
    s->paused = false;
    s->shellPaused = false;
    ApplyVolume(*s);
    const bool looping = loop || c->kind == AudioClip::Kind::Music;
    if (c->source)
        g_mixer.Play(s->channel, c->source.get(), looping);
    else
        g_mixer.Play(s->channel, c->samples.data(), c->samples.size(), looping);
}

void SdlAudio::Pause(int sourceId) {
    if (!open_) return silent_.Pause(sourceId);
    DeviceLock lock;
    if (Source* s = FindSource(sourceId); s && s->channel >= 0 && g_mixer.Playing(s->channel)) {
        g_mixer.Pause(s->channel);
        s->paused = true;
    }
}

void SdlAudio::Resume(int sourceId) {
    if (!open_) return silent_.Resume(sourceId);
    DeviceLock lock;
    if (Source* s = FindSource(sourceId); s && s->paused) {
        s->paused = false;
        // During a shell pause only the game's flag is cleared; ResumeAll restarts the voice
        // later.
        if (!s->shellPaused) g_mixer.Resume(s->channel);
    }
}

// The source keeps its voice for the next Play. Both pause flags are cleared so that ResumeAll
// does not touch a halted voice.
void SdlAudio::Stop(int sourceId) {
    if (!open_) return silent_.Stop(sourceId);
    DeviceLock lock;
    if (Source* s = FindSource(sourceId); s && s->channel >= 0) {
        g_mixer.Halt(s->channel);
        s->paused = false;
        s->shellPaused = false;
    }
}

bool SdlAudio::IsPlaying(int sourceId) const {
    if (!open_) return silent_.IsPlaying(sourceId);
    const Source* s = FindSource(sourceId);
    if (!s || s->channel < 0 || !s->clip || s->paused) return false;
    // A shell pause is not the game's business: the source still counts as playing.
    DeviceLock lock;
    return g_mixer.Playing(s->channel) && g_mixer.Clip(s->channel) == s->clip->Identity();
}

void SdlAudio::Release(int sourceId) {
    if (!open_) return silent_.Release(sourceId);
    if (Source* s = FindSource(sourceId)) {
        DeviceLock lock;
        if (s->channel >= 0) g_mixer.Halt(s->channel);
        // Erasing moves the later sources, so s must not be used past this line. The clip stays in
        // clips_ for other sources.
        std::erase_if(sources_, [sourceId](const Source& x) { return x.id == sourceId; });
    }
}

// Two mutes are joined: lifting this one while the game's is on keeps the master volume at 0.
void SdlAudio::SetMuted(bool muted) {
    muted_ = muted;
    if (open_) {
        DeviceLock lock;
        g_mixer.SetMasterVolume(Muted() ? 0.0f : 1.0f);
    }
}

void SdlAudio::SetMix(float sound, float music, bool muted) {
    gameMuted_ = muted;
    SetVolumes(sound, music);
    if (open_) {
        DeviceLock lock;
        g_mixer.SetMasterVolume(Muted() ? 0.0f : 1.0f);
    }
}

void SdlAudio::SetVolumes(float sound, float music) {
    soundVolume_ = std::clamp(sound, 0.0f, 1.0f);
    musicVolume_ = std::clamp(music, 0.0f, 1.0f);
    if (!open_) return;
    DeviceLock lock;
    for (const Source& s : sources_) ApplyVolume(s);
}

void SdlAudio::PauseAll() {
    if (!open_) return;
    DeviceLock lock;
    for (Source& s : sources_)
        if (s.channel >= 0 && !s.paused && !s.shellPaused && g_mixer.Playing(s.channel)) {
            g_mixer.Pause(s.channel);
            s.shellPaused = true;
        }
}

void SdlAudio::ResumeAll() {
    if (!open_) return;
    DeviceLock lock;
    for (Source& s : sources_)
        if (s.shellPaused) {
            s.shellPaused = false;
            // A source the game paused in the meantime stays held until its own Resume.
            if (!s.paused) g_mixer.Resume(s.channel);
        }
}

void SdlAudio::Advance(double seconds) {
    if (!open_) silent_.Advance(seconds);
}
