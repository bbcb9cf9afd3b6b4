/*
 * Makes each sound effect and the music by calculation, choosing the recipe from the clip's name
 * and kind. VoiceFor picks a voice, and Render layers that voice's tones and noise in a float
 * buffer, soft-clips it to 16 bits and copies it to the channels. Music takes another path:
 * MusicLoop computes any stretch of a fixed note list on demand, and serves both Stream, which
 * hands it out as a source, and Render, which writes out the whole loop. Nothing random is
 * involved, so the same name, kind and rate give the same samples.
 */
#include "devices/sound/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace {
constexpr float kPi = 3.14159265358979f;

// Noise of our own: the same on every machine, and no std:: distributions.
struct Noise {
    std::uint32_t state = 0x12345678u;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence well defined.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, which a float holds exactly, are scaled to the range from -1 up to but
        // not including 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// Note number to Hz: 69 is 440, and 12 steps up doubles it, so 81 is 880.
float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// A mono buffer with helpers for layering notes into it.
struct Mono {
    int rate;
    std::vector<float> s;
    // Holds at least one sample, however short the time asked for.
    Mono(int r, float seconds) : rate(r), s(static_cast<std::size_t>(std::max(1.0f, seconds * static_cast<float>(r))), 0.0f) {}
    float Seconds() const { return static_cast<float>(s.size()) / static_cast<float>(rate); }

    // A note with a short attack and an exponential decay; `bright` adds overtones.
    void Tone(float start, float length, float freq, float gain, float decay, float bright = 0.3f, float glide = 0.0f) {
        const int begin = static_cast<int>(start * static_cast<float>(rate));
        const int n = static_cast<int>(length * static_cast<float>(rate));
        float phase = 0.0f;
        for (int i = 0; i < n && begin + i < static_cast<int>(s.size()); ++i) {
            if (begin + i < 0) continue;
            const float t = static_cast<float>(i) / static_cast<float>(rate);
            // `glide` is the share of the pitch gained or lost by the note's end: 150 Hz with -0.5
            // slides down to 75 Hz.
            const float f = freq * (1.0f + glide * t / length);
            // The phase is accumulated, not computed from the time, so a gliding pitch bends
            // without jumps. It moves before the first sine is taken, and MusicLoop::Add has to
            // match that.
            phase += 2.0f * kPi * f / static_cast<float>(rate);
            // Ramps of 4 ms in and 10 ms out keep the note from clicking at its edges. The release
            // counts back from `length`, so a note cut short by the end of the buffer would lose
            // it.
            const float attack = std::min(1.0f, t / 0.004f);
            const float release = std::min(1.0f, (length - t) / 0.01f);
            const float env = attack * release * std::exp(-decay * t);
            // The second and third harmonics get a half and a quarter of `bright`: 0.4 adds them
            // at 0.2 and 0.1. With 0 the note is a pure sine.
            const float v = std::sin(phase) + bright * 0.5f * std::sin(2.0f * phase) + bright * 0.25f * std::sin(3.0f * phase);
            s[static_cast<std::size_t>(begin + i)] += gain * env * v;
        }
    }
    // Noise through a one-pole low-pass whose cut-off slides from `from` to `to` Hz.
    void Hiss(float start, float length, float gain, float decay, float from, float to, std::uint32_t seed) {
        // A generator of its own per call, so the noise depends on the seed alone and not on what
        // was rendered before.
        Noise noise{seed};
        const int begin = static_cast<int>(start * static_cast<float>(rate));
        const int n = static_cast<int>(length * static_cast<float>(rate));
        float low = 0.0f;
        // `start` must not be negative, since only the buffer's end is checked here.
        for (int i = 0; i < n && begin + i < static_cast<int>(s.size()); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(rate);
            const float cut = from + (to - from) * (t / length);
            // The filter's share of each new noise value, worked out afresh as the cut-off slides.
            // At 44.1 kHz, 4000 Hz gives about 0.43 and 200 Hz about 0.03, so a falling cut-off
            // dulls the noise and also quietens it.
            const float a = 1.0f - std::exp(-2.0f * kPi * cut / static_cast<float>(rate));
            low += a * (noise.Next() - low);
            const float attack = std::min(1.0f, t / 0.003f);
            const float release = std::min(1.0f, (length - t) / 0.02f);
            s[static_cast<std::size_t>(begin + i)] += gain * attack * release * std::exp(-decay * t) * low;
        }
    }
};

// Changes only A to Z, whatever the locale; other bytes pass through.
std::string Lower(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// True when any of the words occurs anywhere in the name, even inside a longer word. The name must
// already be in lower case.
bool Has(const std::string& name, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (name.find(w) != std::string::npos) return true;
    return false;
}

std::uint32_t Hash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    // The cast to an unsigned byte keeps characters above 127 from being sign-extended, so the
    // hash agrees where char is signed and where it is not.
    for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

// A gentle loop: four chords as a soft pad, a plucked arpeggio over them, a quiet bass. Four
// bars: every note ends within its bar, so a longer loop would only repeat them.
constexpr int kMusicBars = 4;
// 96 beats a minute, so 0.625 s a beat; four bars of four beats make the loop 10 s long.
constexpr float kBeat = 60.0f / 96.0f;
constexpr float kMusicSeconds = static_cast<float>(kMusicBars) * 4.0f * kBeat;

// The arguments of Mono::Tone in its order, without the glide. Times are in seconds from the start
// of the loop.
struct Note {
    float start, length, freq, gain, decay, bright;
};

// Lists 14 notes a bar, 56 in all: four for the pad, two for the bass and eight for the arpeggio.
std::vector<Note> MusicNotes() {
    // Note numbers for Midi, one chord a bar. kArp holds indexes into a chord, running up and back
    // down.
    static constexpr float kChords[4][4] = {{60, 64, 67, 71}, {57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 65}};
    static constexpr int kArp[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    std::vector<Note> notes;
    for (int bar = 0; bar < kMusicBars; ++bar) {
        const auto& chord = kChords[bar % 4];
        const float start = static_cast<float>(bar) * 4.0f * kBeat;
        for (float note : chord) notes.push_back({start, 4.0f * kBeat, Midi(note - 12.0f), 0.035f, 0.25f, 0.05f});
        notes.push_back({start, 2.0f * kBeat, Midi(chord[0] - 24.0f), 0.09f, 0.9f, 0.2f});
        notes.push_back({start + 2.0f * kBeat, 2.0f * kBeat, Midi(chord[0] - 24.0f), 0.07f, 0.9f, 0.2f});
        for (int i = 0; i < 8; ++i) {
            // In every second bar the last four plucks jump an octave. In bar 1 at i = 4, kArp
            // gives index 2, so 64 becomes 76, and the octave added below makes it 88.
            const float note = chord[kArp[i]] + (bar % 2 == 1 && i >= 4 ? 12.0f : 0.0f);
            // Each pluck lasts half a beat, 0.3125 s, and starts as the one before ends; the
            // eighth ends with the bar at 2.5 s.
            notes.push_back({start + static_cast<float>(i) * 0.5f * kBeat, 0.5f * kBeat, Midi(note + 12.0f), 0.05f, 5.0f, 0.35f});
        }
    }
    return notes;
}

// Soft clip rather than wrap when layers add up.
std::int16_t ToSample(float v) { return static_cast<std::int16_t>(std::lround(std::tanh(v * 1.2f) * 32000.0f)); }

// The same signal on each of `channels`, interleaved.
std::vector<std::int16_t> Spread(std::vector<std::int16_t> mono, int channels) {
    if (channels == 1) return mono;
    const auto n = static_cast<std::size_t>(channels);
    std::vector<std::int16_t> out(mono.size() * n);
    // With two channels, outputs 0 and 1 both take mono sample 0, and outputs 2 and 3 take sample
    // 1.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = mono[i / n];
    return out;
}

// The music, made as it plays rather than kept (10 s at 44.1 kHz would be 0.9 MB). Each note
// is Mono::Tone's, summed per run: its phase and decay are taken exactly at the run's first
// sample and stepped from there, so any split of the loop into runs gives the same sound.
class MusicLoop final : public SampleSource {
public:
    explicit MusicLoop(int rate)
        : rate_(rate), length_(static_cast<std::size_t>(kMusicSeconds * static_cast<float>(rate))), notes_(MusicNotes()) {}
    std::size_t Length() const override { return length_; }

    // Changes no member, so voices at different positions can share one loop. The caller keeps
    // position + count within Length(); notes are not wrapped round to the start.
    void Render(std::size_t position, std::int16_t* out, std::size_t count) const override {
        constexpr std::size_t kRun = 256;
        std::array<double, kRun> sum{};
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(kRun, count - done);
            std::fill_n(sum.begin(), n, 0.0);
            // Each note is offered to every run, and Add returns at once when the two do not
            // overlap.
            for (const Note& note : notes_) Add(note, position + done, n, sum.data());
            for (std::size_t i = 0; i < n; ++i) out[done + i] = ToSample(static_cast<float>(sum[i]));
            done += n;
        }
    }

private:
    void Add(const Note& note, std::size_t from, std::size_t n, double* sum) const {
        const double rate = rate_;
        // Rounded down in float just as Mono::Tone does it, so a note starts on the same sample
        // either way.
        const auto begin = static_cast<std::int64_t>(note.start * static_cast<float>(rate_));
        const auto length = static_cast<std::int64_t>(note.length * static_cast<float>(rate_));
        const std::int64_t first = std::max<std::int64_t>(begin, static_cast<std::int64_t>(from));
        // Keeps the overlap of note and run. At 44.1 kHz the second bar starts at sample 110250,
        // so in the run from 110080 to 110336 its notes fill sum[170] to sum[255].
        const std::int64_t last = std::min<std::int64_t>(begin + length, static_cast<std::int64_t>(from + n));
        if (first >= last) return;
        // The phase step per sample is constant because these notes have no glide; the stepping
        // below relies on that.
        const double w = 2.0 * std::numbers::pi * note.freq / rate;
        std::int64_t i = first - begin;  // the note's own sample index
        // Tone's phase after its (i + 1)th step, its decay at t = i / rate.
        double s = std::sin(w * static_cast<double>(i + 1)), c = std::cos(w * static_cast<double>(i + 1));
        double decay = std::exp(-note.decay * static_cast<double>(i) / rate);
        // The sine and cosine of one step turn the phase forward by multiplication alone, so the
        // costly functions run once per note and run instead of once per sample.
        const double sw = std::sin(w), cw = std::cos(w), step = std::exp(-note.decay / rate);
        const double len = note.length, bright = note.bright;
        for (std::int64_t k = first; k < last; ++k, ++i) {
            const double t = static_cast<double>(i) / rate;
            const double attack = std::min(1.0, t / 0.004), release = std::min(1.0, (len - t) / 0.01);
            // Tone's harmonics without further sine calls: sin 2x is 2 sin x cos x, and sin 3x is
            // sin x (3 - 4 sin² x).
            const double v = s + bright * 0.5 * (2.0 * s * c) + bright * 0.25 * (s * (3.0 - 4.0 * s * s));
            sum[k - static_cast<std::int64_t>(from)] += note.gain * attack * release * decay * v;
            // The new sine waits in `ns` because the cosine below still needs the old one.
            // Rounding errors cannot build up for long, as a run has at most 256 samples and the
            // next starts from exact values.
            const double ns = s * cw + c * sw;
            c = c * cw - s * sw;
            s = ns;
            decay *= step;
        }
    }

    int rate_;
    std::size_t length_;
    std::vector<Note> notes_;
};
}  // namespace

// The first match wins, so the order of the tests is part of the rules. Moving a line or adding a
// short word can change the voice of names that matched further down.
SoundSynth::Voice SoundSynth::VoiceFor(std::string_view clipName, AudioClip::Kind kind) {
    // The kind outranks the name: a clip marked as music is music whatever it is called.
    if (kind == AudioClip::Kind::Music) return Voice::Music;
    const std::string n = Lower(clipName);
    if (Has(n, {"music", "theme", "bgm"})) return Voice::Music;
    // The countdown: whole names only, or "go" would match "gameover".
    if (n == "one" || n == "two" || n == "three" || n == "1" || n == "2" || n == "3") return Voice::Count;
    if (n == "go" || n == "start") return Voice::Go;
    if (Has(n, {"alert", "warn", "danger"})) return Voice::Alert;
    if (Has(n, {"score", "point"})) return Voice::Score;
    if (Has(n, {"gameover", "game_over", "game over", "lose", "dead", "death"})) return Voice::GameOver;
    if (Has(n, {"level", "stage"})) return Voice::LevelUp;
    // Tested before the plain gem, or "blue_gem" would match "gem" and lose its own sound.
    if (Has(n, {"blue", "sphere", "orb"})) return Voice::BlueGem;
    if (Has(n, {"gem", "diamond", "jewel"})) return Voice::Gem;
    if (Has(n, {"explo", "boom", "blast", "clear", "line", "destroy", "break"})) return Voice::Explode;
    if (Has(n, {"pickup", "pick", "item", "coin", "collect", "star"})) return Voice::Pickup;
    if (Has(n, {"push", "shove", "hit", "bump", "knock"})) return Voice::Push;
    if (Has(n, {"blocked", "deny", "fail", "error", "wrong", "cant", "no_"})) return Voice::Blocked;
    if (Has(n, {"move", "slide", "swipe", "whoosh", "step", "jump"})) return Voice::Move;
    if (Has(n, {"spawn", "appear", "drop", "fall", "land", "new", "pop"})) return Voice::Spawn;
    if (Has(n, {"reward", "continue", "revive", "bonus", "combo", "win"})) return Voice::Reward;
    // "ui" turns up inside many words, so this test comes late: "fruit_drop" has already become
    // Spawn through "drop".
    if (Has(n, {"click", "button", "tap", "select", "ui", "menu", "tick"})) return Voice::Click;
    // Names that match nothing still get a sound, with a pitch that Render takes from their hash.
    return Voice::Blip;
}

// Null means the clip is not music, and Render is the way to get it. The rate has the same floor
// of 8000 as in Render, so the streamed loop and the rendered one have equal lengths.
std::unique_ptr<const SampleSource> SoundSynth::Stream(std::string_view clipName, AudioClip::Kind kind, int rate) {
    if (VoiceFor(clipName, kind) != Voice::Music) return nullptr;
    return std::make_unique<MusicLoop>(std::max(8000, rate));
}

std::vector<std::int16_t> SoundSynth::Render(std::string_view clipName, AudioClip::Kind kind, int rate, int channels) {
    rate = std::max(8000, rate);
    channels = std::max(1, channels);
    // Taken from the name as given, before lowering: it seeds the hiss and picks the Blip's pitch,
    // so two spellings that differ only in case may sound different.
    const std::uint32_t h = Hash(clipName);
    const Voice voice = VoiceFor(clipName, kind);
    if (voice == Voice::Music) {
        const MusicLoop music(rate);
        std::vector<std::int16_t> mono(music.Length());
        music.Render(0, mono.data(), mono.size());
        return Spread(std::move(mono), channels);
    }
    const std::string n = Lower(clipName);
    // The length must cover the last note of the voice's recipe below, because Tone and Hiss drop
    // whatever falls past the buffer's end. Voices without a case must fit in 0.2 s; Blocked uses
    // all of it, with a second tone from 0.1 s to 0.2 s.
    float seconds = 0.2f;
    switch (voice) {
        case Voice::Explode: seconds = 0.7f; break;
        case Voice::LevelUp: seconds = 0.9f; break;
        case Voice::GameOver: seconds = 1.4f; break;
        case Voice::Gem: seconds = 0.5f; break;
        case Voice::BlueGem: seconds = 0.8f; break;
        case Voice::Reward: seconds = 0.6f; break;
        case Voice::Go: seconds = 0.6f; break;
        case Voice::Count: seconds = 0.32f; break;
        case Voice::Score: seconds = 0.32f; break;
        default: break;
    }
    Mono m(rate, seconds);
    switch (voice) {
        // Both layers rise: the hiss opens from 600 to 3500 Hz while the tone climbs from 330
        // towards 495 Hz.
        case Voice::Move: m.Hiss(0.0f, 0.18f, 0.5f, 8.0f, 600.0f, 3500.0f, h); m.Tone(0.0f, 0.12f, 330.0f, 0.15f, 20.0f, 0.1f, 0.5f); break;
        case Voice::Push:
            m.Tone(0.0f, 0.16f, 150.0f, 0.55f, 18.0f, 0.4f, -0.5f);
            m.Hiss(0.0f, 0.05f, 0.35f, 40.0f, 2500.0f, 800.0f, h);
            break;
        case Voice::Explode:
            m.Hiss(0.0f, 0.7f, 0.8f, 5.5f, 4000.0f, 200.0f, h);
            m.Tone(0.0f, 0.5f, 90.0f, 0.5f, 7.0f, 0.5f, -0.6f);
            m.Tone(0.02f, 0.3f, Midi(84.0f), 0.06f, 10.0f, 0.2f);
            break;
        case Voice::LevelUp:
            for (int i = 0; i < 4; ++i) {
                static constexpr float kNotes[4] = {72, 76, 79, 84};
                // Notes enter 0.1 s apart and each is shorter by its delay, so all four ring
                // together and end at 0.9 s.
                m.Tone(0.1f * static_cast<float>(i), 0.9f - 0.1f * static_cast<float>(i), Midi(kNotes[i]), 0.22f, 4.0f, 0.4f);
            }
            break;
        case Voice::Pickup: m.Tone(0.0f, 0.08f, Midi(88.0f), 0.25f, 12.0f); m.Tone(0.07f, 0.13f, Midi(95.0f), 0.25f, 14.0f); break;
        case Voice::Gem:
            for (int i = 0; i < 3; ++i) {
                const float t = 0.06f * static_cast<float>(i);
                m.Tone(t, 0.5f - t, Midi(91.0f + 4.0f * static_cast<float>(i)), 0.16f, 7.0f, 0.0f);
                // 2.76 is not a whole multiple, so this partial stays out of tune with the note as
                // in struck metal. Its faster decay leaves the plain note ringing alone.
                m.Tone(t, 0.5f - t, Midi(91.0f + 4.0f * static_cast<float>(i)) * 2.76f, 0.05f, 12.0f, 0.0f);  // bell partial
            }
            break;
        case Voice::BlueGem:
            // The rarer gem: a longer, rising shimmer over a warm low note.
            for (int i = 0; i < 6; ++i) {
                // Six notes from 86 to 101 enter 0.05 s apart and all end at 0.8 s.
                const float t = 0.05f * static_cast<float>(i);
                m.Tone(t, 0.8f - t, Midi(86.0f + 3.0f * static_cast<float>(i)), 0.11f, 5.0f, 0.0f);
            }
            m.Tone(0.0f, 0.8f, Midi(62.0f), 0.12f, 4.0f, 0.2f);
            break;
        case Voice::GameOver:
            for (int i = 0; i < 4; ++i) {
                static constexpr float kNotes[4] = {67, 63, 60, 55};
                const float t = 0.28f * static_cast<float>(i);
                // The fourth note starts at 0.84 s, fades more slowly than the others and sags by
                // 3 percent, from 196 to about 190 Hz.
                m.Tone(t, 1.4f - t, Midi(kNotes[i]), 0.25f, i == 3 ? 2.0f : 5.0f, 0.5f, i == 3 ? -0.03f : 0.0f);
            }
            break;
        case Voice::Click: m.Tone(0.0f, 0.05f, 1400.0f, 0.3f, 60.0f, 0.2f); break;
        case Voice::Spawn: m.Tone(0.0f, 0.14f, 420.0f, 0.3f, 18.0f, 0.1f, 1.2f); break;
        case Voice::Blocked: m.Tone(0.0f, 0.09f, 180.0f, 0.3f, 10.0f, 0.9f); m.Tone(0.1f, 0.1f, 150.0f, 0.3f, 10.0f, 0.9f); break;
        case Voice::Reward:
            m.Tone(0.0f, 0.6f, Midi(79.0f), 0.2f, 5.0f, 0.3f);
            // Start and length add up to 0.6 s in all three calls, so the chord builds up and ends
            // as one.
            m.Tone(0.08f, 0.52f, Midi(83.0f), 0.2f, 5.0f, 0.3f);
            m.Tone(0.16f, 0.44f, Midi(86.0f), 0.2f, 4.0f, 0.3f);
            break;
        case Voice::Score: m.Tone(0.0f, 0.12f, Midi(84.0f), 0.22f, 10.0f, 0.4f); m.Tone(0.08f, 0.22f, Midi(91.0f), 0.22f, 9.0f, 0.4f); break;
        case Voice::Count: {
            // Three, two, one climb a little towards the go.
            const float note = n == "three" || n == "3" ? 72.0f : n == "two" || n == "2" ? 74.0f : 76.0f;
            // The 76 left over can only be "one" or "1", since VoiceFor gives this voice to just
            // six names.
            m.Tone(0.0f, 0.3f, Midi(note), 0.3f, 9.0f, 0.5f);
            break;
        }
        // Two notes struck together, the lower one an octave above the 72 that "three" plays.
        case Voice::Go: m.Tone(0.0f, 0.55f, Midi(84.0f), 0.25f, 4.0f, 0.5f); m.Tone(0.0f, 0.55f, Midi(88.0f), 0.18f, 4.0f, 0.3f); break;
        case Voice::Alert: m.Tone(0.0f, 0.07f, 990.0f, 0.25f, 6.0f, 0.8f); m.Tone(0.1f, 0.07f, 990.0f, 0.25f, 6.0f, 0.8f); break;
        case Voice::Music: break;  // made above
        case Voice::Blip: {
            static constexpr float kScale[5] = {0, 2, 4, 7, 9};
            // Ten possible pitches: five scale steps in two octaves. A hash of 7 gives step 2,
            // which adds 4, and the upper octave, so the note is 88.
            const float note = 72.0f + kScale[h % 5] + 12.0f * static_cast<float>((h / 5) % 2);
            m.Tone(0.0f, 0.15f, Midi(note), 0.28f, 22.0f, 0.3f);
            break;
        }
    }
    std::vector<std::int16_t> mono(m.s.size());
    // Clipping waits until every layer is in. A sum of 1.0 becomes about 26700, and no sum passes
    // 32000, so the 16-bit cast cannot overflow.
    std::transform(m.s.begin(), m.s.end(), mono.begin(), ToSample);
    return Spread(std::move(mono), channels);
}
