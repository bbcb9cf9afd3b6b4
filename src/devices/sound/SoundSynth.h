#pragma once
// Every sound of the game, made in code from the clip's name so that no audio files ship.
// Names are matched by the words in them ("block_push", "Explosion", "levelUp", ...); a name
// that matches nothing gets a short blip whose pitch comes from the name, so different
// unknown clips still sound different.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "devices/sound/SampleSource.h"
#include "platform/AudioClip.h"

class SoundSynth {
public:
    enum class Voice { Move, Push, Explode, LevelUp, Pickup, Gem, BlueGem, GameOver, Click, Spawn, Blocked, Reward, Score, Count, Go, Alert, Music, Blip };

    static Voice VoiceFor(std::string_view clipName, AudioClip::Kind kind);
    // Interleaved signed 16-bit samples at `rate` Hz with `channels` channels (same signal
    // on each). Music is one seamless loop.
    static std::vector<std::int16_t> Render(std::string_view clipName, AudioClip::Kind kind, int rate, int channels);
    // The clip made as it plays, mono at `rate` Hz, for clips too long to keep whole (the
    // music); nullptr for the others, which are rendered whole. The same samples as Render.
    static std::unique_ptr<const SampleSource> Stream(std::string_view clipName, AudioClip::Kind kind, int rate);
};
