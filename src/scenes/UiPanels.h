#pragma once
// The panels and HUD pieces both scenes share, built in code: the focus ring with its
// navigator, the notice line, the speaker button, the settings, help, pause and rename
// panels. Each panel is a full-canvas dimmed backdrop (a button that never clicks, so presses
// stop there) holding an opaque card; it starts hidden.
class Engine;
class GameObject;
class Panel;
class Button;

#include "platform/Types.h"

namespace UiPanels {
// Draw orders: the menu's UI stays below 30, the leaderboard uses 40 to 43.
inline constexpr int kRenameOrder = 50;
inline constexpr int kHelpOrder = 60;
inline constexpr int kPauseOrder = 100;
inline constexpr int kSettingsOrder = 110;
inline constexpr int kHudOrder = 20;

// Last in a scene: the keyboard and gamepad's navigator and its ring.
void AddFocus(Engine& engine, Button* firstFocus, Panel* pausePanel, bool quitOnBack);
// A longer line shrinks to fit `width`.
void AddNotice(Engine& engine, Vector3 at, float width = 680.0f);
// The speaker: shows the mute state and toggles it; also takes the sound keys.
void AddSoundButton(Engine& engine, Vector3 at);
// A round icon button over the screen (the "?", the gear, the pause bars).
Button& AddIconButton(Engine& engine, const char* name, const char* glyph, Vector3 at, int order = kHudOrder);

Panel& AddSettings(Engine& engine);
// `firstStart`: this scene opens it by itself on the first start (see HelpPanel).
Panel& AddHelp(Engine& engine, bool firstStart);
Panel& AddPause(Engine& engine, Panel& settings);
Panel& AddRename(Engine& engine);
}  // namespace UiPanels
