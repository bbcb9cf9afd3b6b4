#pragma once
// The settings panel (the gear on the menu and in pause): sound and music volume, each a
// bar with "-" and "+", mute, fullscreen and reduced motion, all remembered in the settings
// file. The window follows the fullscreen choice (AppControl).
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"

class Image;
class Text;

class SettingsPanel : public Component {
public:
    // Canvas units of a full volume bar.
    static constexpr float kBarWidth = 300.0f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<SettingsPanel>(*this); }

    // Set in the scene.
    Ref<Text> soundLabel, musicLabel, muteLabel, fullscreenLabel, motionLabel;
    Ref<Image> soundBar, musicBar;
    float barLeft = 0.0f;  // canvas x where the bars start

    void Update() override;

    // Bound to the panel's buttons.
    void SoundDown();
    void SoundUp();
    void MusicDown();
    void MusicUp();
    void ToggleMute();
    void ToggleFullscreen();
    void ToggleReducedMotion();
    void Close();

private:
    void Show();
};
