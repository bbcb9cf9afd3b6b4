#pragma once
// The player's own settings, remembered in the settings file: the sound and music volumes
// (0 to 100, in steps of 10), mute, and reduced motion (no full-screen flashes, a shorter
// level-up zoom, a slower background drift). Every change is written at once and the mix
// goes to the engine's audio device. Read on first use in a game (its engine).
#include <string_view>

class Engine;

class PlayerSettings {
public:
    static constexpr std::string_view kSoundKey = "sound_volume";
    static constexpr std::string_view kMusicKey = "music_volume";
    static constexpr std::string_view kMutedKey = "muted";
    static constexpr std::string_view kReducedMotionKey = "reduced_motion";
    static constexpr int kStep = 10;

    explicit PlayerSettings(Engine& engine);

    static PlayerSettings& Of(Engine& engine);

    int soundVolume() const { return sound_; }
    int musicVolume() const { return music_; }
    bool muted() const { return muted_; }
    bool reducedMotion() const { return reducedMotion_; }

    // Each clamps to 0..100 and returns the value kept.
    int SetSoundVolume(int volume);
    int SetMusicVolume(int volume);
    void SetMuted(bool muted);
    void SetReducedMotion(bool on);

    // Sends the mix to the audio device again (a new scene, a new device).
    void Apply();

private:
    Engine& engine_;
    int sound_ = 100;
    int music_ = 100;
    bool muted_ = false;
    bool reducedMotion_ = false;
};
