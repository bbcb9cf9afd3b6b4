#pragma once
// A sound the game can play: an effect or a music track, known by name. Shared between the
// sources that play it (std::shared_ptr<AudioClip>); the audio device holds the samples.
#include <string>
#include <utility>

class Engine;

class AudioClip {
public:
    enum class Kind { Effect, Music };

    AudioClip() = default;
    explicit AudioClip(std::string clipName, float seconds = 0.5f, Kind clipKind = Kind::Effect)
        : name(std::move(clipName)), length(seconds), kind(clipKind) {}

    // Asks the engine's audio device to have the samples ready; `loaded` keeps the answer.
    bool LoadAudioData(Engine& engine);

    std::string name;
    float length = 0.5f;  // seconds
    Kind kind = Kind::Effect;
    bool loaded = false;
};
