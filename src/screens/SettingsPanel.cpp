/*
 * Shows the current settings as labels and bars, and changes them one button at a time. Each
 * handler reads the stored value, writes the new one and calls Show, which fills every label and
 * bar from the stores again; no copy is kept here. Volumes, mute and reduced motion go through
 * PlayerSettings, fullscreen through AppControl and the settings store.
 */
#include "screens/SettingsPanel.h"

#include <string>

#include "platform/AppControl.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "screens/Panel.h"
#include "services/PlayerSettings.h"

namespace {
void Bar(Image* bar, float left, int volume) {
    if (bar == nullptr) return;
    UIRect* rect = bar->gameObject().GetComponent<UIRect>();
    if (rect == nullptr) return;
    // Volume 50 gives 300 * 50 / 100 = 150 units.
    const float width = SettingsPanel::kBarWidth * static_cast<float>(volume) / 100.0f;
    rect->size.x = width;
    // At volume 0 the bar would have no width, so the image is switched off.
    bar->enabled = volume > 0;
    const Vector3 p = bar->transform().position();
    // The position is the bar's middle, so it moves with the width to keep the left end at `left`:
    // a width of 150 puts it at left + 75.
    bar->transform().SetPosition(Vector3(left + width * 0.5f, p.y, p.z));
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }
}  // namespace

// Refreshed each frame, so a change made elsewhere, such as by the sound keys, shows while the
// panel is open.
void SettingsPanel::Update() { Show(); }

void SettingsPanel::Show() {
    const PlayerSettings& s = PlayerSettings::Of(engine());
    if (Text* t = soundLabel.Get()) t->SetText("SOUND " + std::to_string(s.soundVolume()) + "%");
    if (Text* t = musicLabel.Get()) t->SetText("MUSIC " + std::to_string(s.musicVolume()) + "%");
    if (Text* t = muteLabel.Get()) t->SetText(std::string("MUTE: ") + OnOff(s.muted()));
    if (Text* t = fullscreenLabel.Get())
        t->SetText(std::string("FULLSCREEN: ") + OnOff(engine().State<AppControl>().fullscreen));
    if (Text* t = motionLabel.Get()) t->SetText(std::string("REDUCED MOTION: ") + OnOff(s.reducedMotion()));
    Bar(soundBar.Get(), barLeft, s.soundVolume());
    Bar(musicBar.Get(), barLeft, s.musicVolume());
}

void SettingsPanel::SoundDown() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    // Steps from the stored volume, not from what the bar shows.
    s.SetSoundVolume(s.soundVolume() - PlayerSettings::kStep);
    Show();
}
void SettingsPanel::SoundUp() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetSoundVolume(s.soundVolume() + PlayerSettings::kStep);
    Show();
}
void SettingsPanel::MusicDown() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetMusicVolume(s.musicVolume() - PlayerSettings::kStep);
    Show();
}
void SettingsPanel::MusicUp() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetMusicVolume(s.musicVolume() + PlayerSettings::kStep);
    Show();
}
void SettingsPanel::ToggleMute() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetMuted(!s.muted());
    Show();
}
void SettingsPanel::ToggleFullscreen() {
    AppControl& app = engine().State<AppControl>();
    app.fullscreen = !app.fullscreen;
    // Raised beside the new value, so a reader can tell a fresh choice from a standing one.
    app.fullscreenChanged = true;
    // Fullscreen is not part of PlayerSettings, so it is stored here, as 1 or 0.
    engine().settings().SetInt("fullscreen", app.fullscreen ? 1 : 0);
    Show();
}
void SettingsPanel::ToggleReducedMotion() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetReducedMotion(!s.reducedMotion());
    Show();
}
void SettingsPanel::Close() {
    // Going through Panel takes it off the stack and, if it is topmost, returns the focus to the
    // button that had it before.
    if (Panel* panel = gameObject().GetComponent<Panel>()) panel->Close();
}
