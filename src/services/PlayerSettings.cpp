/*
 * Loads the player's settings from the store once, at construction, and afterwards answers reads
 * from memory. Each setter stores a real change at once, and those that affect sound pass the new
 * mix to the audio device through Apply.
 */
#include "services/PlayerSettings.h"

#include <algorithm>

#include "platform/AudioDevice.h"
#include "platform/Engine.h"
#include "platform/SettingsStore.h"

PlayerSettings::PlayerSettings(Engine& engine) : engine_(engine) {
    SettingsStore& store = engine.settings();
    // The stored number may be out of range: 250 becomes 100, and a missing key also gives 100.
    sound_ = std::clamp(store.GetInt(kSoundKey, 100), 0, 100);
    music_ = std::clamp(store.GetInt(kMusicKey, 100), 0, 100);
    muted_ = store.GetInt(kMutedKey, 0) != 0;
    reducedMotion_ = store.GetInt(kReducedMotionKey, 0) != 0;
    Apply();
}

PlayerSettings& PlayerSettings::Of(Engine& engine) { return engine.State<PlayerSettings>(); }

int PlayerSettings::SetSoundVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    // Compared after clamping, so asking for 110 while at 100 writes nothing.
    if (volume != sound_) {
        sound_ = volume;
        engine_.settings().SetInt(kSoundKey, volume);
        Apply();
    }
    return sound_;
}

int PlayerSettings::SetMusicVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    if (volume != music_) {
        music_ = volume;
        engine_.settings().SetInt(kMusicKey, volume);
        Apply();
    }
    return music_;
}

void PlayerSettings::SetMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    engine_.settings().SetInt(kMutedKey, muted ? 1 : 0);
    Apply();
}

void PlayerSettings::SetReducedMotion(bool on) {
    if (on == reducedMotion_) return;
    reducedMotion_ = on;
    engine_.settings().SetInt(kReducedMotionKey, on ? 1 : 0);
}

void PlayerSettings::Apply() {
    // Casting before the division keeps the fraction: 70 becomes 0.7, not 0.
    engine_.audio().SetMix(static_cast<float>(sound_) / 100.0f, static_cast<float>(music_) / 100.0f, muted_);
}
