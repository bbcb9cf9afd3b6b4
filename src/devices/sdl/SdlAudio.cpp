#include "devices/sdl/SdlAudio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "devices/sound/SoundSynth.h"
#include "platform/Log.h"

namespace {
constexpr int kRate = 44100;
// Every sound is the same in both ears: one channel halves the buffers (the music's is 1.7 MB
// of it) and the mixing, and SDL spreads it over the speakers.
constexpr int kOutputChannels = 1;
constexpr int kMaxChannels = 64;

enum class MixerState { Unopened, Open, Failed };
MixerState g_mixer = MixerState::Unopened;

bool OpenMixer() {
    if (g_mixer != MixerState::Unopened) return g_mixer == MixerState::Open;
    g_mixer = MixerState::Failed;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("no audio device (") + SDL_GetError() + "), playing silently");
        return false;
    }
    // No format changes allowed: the synthesised buffers are made for exactly this format.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kOutputChannels, 1024, nullptr, 0) != 0) {
        Log::Warning(std::string("no audio device (") + Mix_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_mixer = MixerState::Open;
    return true;
}
}  // namespace

SdlAudio::SdlAudio() {
    open_ = OpenMixer();
    if (open_) {
        channels_ = Mix_AllocateChannels(16);
        Mix_MasterVolume(MIX_MAX_VOLUME);
    }
    sources_.reserve(32);
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    for (const Source& s : sources_)
        if (s.channel >= 0) Mix_HaltChannel(s.channel);
    for (auto& c : clips_)
        if (c->chunk) Mix_FreeChunk(c->chunk);
}

void SdlAudio::CloseMixer() {
    if (g_mixer == MixerState::Open) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_mixer = MixerState::Unopened;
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

bool SdlAudio::Preload(AudioClip& clip) {
    if (!open_) return silent_.Preload(clip);
    if (FindClip(clip)) return true;
    auto c = std::make_unique<Clip>();
    c->name = clip.name;
    c->kind = clip.kind;
    c->samples = SoundSynth::Render(clip.name, clip.kind, kRate, kOutputChannels);
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->samples.data()),
                                 static_cast<Uint32>(c->samples.size() * sizeof(std::int16_t)));
    if (!c->chunk) {
        Log::Warning("sound '" + clip.name + "' could not be loaded: " + Mix_GetError());
        return false;
    }
    clips_.push_back(std::move(c));
    return true;
}

int SdlAudio::FreeChannel() {
    for (int ch = 0; ch < channels_; ++ch)
        if (std::none_of(sources_.begin(), sources_.end(), [ch](const Source& s) { return s.channel == ch; }))
            return ch;
    if (channels_ < kMaxChannels) {
        channels_ = Mix_AllocateChannels(std::min(kMaxChannels, channels_ + 16));
        return FreeChannel();
    }
    // Every channel has an owner: take one from a source that has gone quiet.
    for (Source& s : sources_)
        if (s.channel >= 0 && !Mix_Playing(s.channel)) {
            const int ch = s.channel;
            s.channel = -1;
            return ch;
        }
    return -1;
}

void SdlAudio::ApplyVolume(const Source& s) const {
    if (s.channel < 0 || !s.clip) return;
    const float category = s.clip->kind == AudioClip::Kind::Music ? musicVolume_ : soundVolume_;
    Mix_Volume(s.channel, static_cast<int>(std::lround(std::clamp(s.volume * category, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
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
        sources_.push_back(Source{sourceId});
        s = &sources_.back();
    }
    if (s->channel < 0) s->channel = FreeChannel();
    if (s->channel < 0) return;  // every channel busy: this one goes unheard
    s->clip = c;
    s->volume = volume;
    s->paused = false;
    s->shellPaused = false;
    Mix_HaltChannel(s->channel);
    ApplyVolume(*s);
    Mix_PlayChannel(s->channel, c->chunk, (loop || c->kind == AudioClip::Kind::Music) ? -1 : 0);
}

void SdlAudio::Pause(int sourceId) {
    if (!open_) return silent_.Pause(sourceId);
    if (Source* s = FindSource(sourceId); s && s->channel >= 0 && Mix_Playing(s->channel)) {
        Mix_Pause(s->channel);
        s->paused = true;
    }
}

void SdlAudio::Resume(int sourceId) {
    if (!open_) return silent_.Resume(sourceId);
    if (Source* s = FindSource(sourceId); s && s->paused) {
        s->paused = false;
        if (!s->shellPaused) Mix_Resume(s->channel);
    }
}

void SdlAudio::Stop(int sourceId) {
    if (!open_) return silent_.Stop(sourceId);
    if (Source* s = FindSource(sourceId); s && s->channel >= 0) {
        Mix_HaltChannel(s->channel);
        s->paused = false;
        s->shellPaused = false;
    }
}

bool SdlAudio::IsPlaying(int sourceId) const {
    if (!open_) return silent_.IsPlaying(sourceId);
    const Source* s = FindSource(sourceId);
    if (!s || s->channel < 0 || !s->clip || s->paused) return false;
    // A shell pause is not the game's business: the source still counts as playing.
    return Mix_Playing(s->channel) && Mix_GetChunk(s->channel) == s->clip->chunk;
}

void SdlAudio::Release(int sourceId) {
    if (!open_) return silent_.Release(sourceId);
    if (Source* s = FindSource(sourceId)) {
        if (s->channel >= 0) Mix_HaltChannel(s->channel);
        std::erase_if(sources_, [sourceId](const Source& x) { return x.id == sourceId; });
    }
}

void SdlAudio::SetMuted(bool muted) {
    muted_ = muted;
    if (open_) Mix_MasterVolume(Muted() ? 0 : MIX_MAX_VOLUME);
}

void SdlAudio::SetMix(float sound, float music, bool muted) {
    gameMuted_ = muted;
    SetVolumes(sound, music);
    if (open_) Mix_MasterVolume(Muted() ? 0 : MIX_MAX_VOLUME);
}

void SdlAudio::SetVolumes(float sound, float music) {
    soundVolume_ = std::clamp(sound, 0.0f, 1.0f);
    musicVolume_ = std::clamp(music, 0.0f, 1.0f);
    for (const Source& s : sources_) ApplyVolume(s);
}

void SdlAudio::PauseAll() {
    if (!open_) return;
    for (Source& s : sources_)
        if (s.channel >= 0 && !s.paused && !s.shellPaused && Mix_Playing(s.channel)) {
            Mix_Pause(s.channel);
            s.shellPaused = true;
        }
}

void SdlAudio::ResumeAll() {
    if (!open_) return;
    for (Source& s : sources_)
        if (s.shellPaused) {
            s.shellPaused = false;
            if (!s.paused) Mix_Resume(s.channel);
        }
}

void SdlAudio::Advance(double seconds) {
    if (!open_) silent_.Advance(seconds);
}
