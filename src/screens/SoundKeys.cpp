/*
 * Turns key presses into changes of the shared PlayerSettings and tells each one in a notice.
 * Awake applies the stored settings; after that Update polls the keys each frame, and the speaker
 * button shares ToggleMute with the M key.
 */
#include "screens/SoundKeys.h"

#include <string>

#include "platform/Engine.h"
#include "platform/InputState.h"
#include "platform/Text.h"
#include "screens/Notice.h"
#include "screens/Panel.h"
#include "services/PlayerSettings.h"

namespace {
void Tell(Engine& engine, std::string words) {
    // Without a Notice the words are dropped, but the setting still changes.
    if (Notice* notice = Notice::Of(engine)) notice->Show(std::move(words));
}
}  // namespace

void SoundKeys::Awake() { PlayerSettings::Of(engine()).Apply(); }

void SoundKeys::ToggleMute() {
    PlayerSettings& s = PlayerSettings::Of(engine());
    s.SetMuted(!s.muted());
    // Read after the change, so the notice tells the new state.
    Tell(engine(), s.muted() ? "Sound off" : "Sound on");
}

void SoundKeys::Update() {
    Engine& e = engine();
    const InputState& in = e.input();
    PlayerSettings& s = PlayerSettings::Of(e);
    // Set before the early return, so the mark stays right while a name is being typed.
    if (Text* mark = mutedMark.Get()) mark->enabled = s.muted();
    // Letters and signs typed into a name are the name's.
    if (const Panel* top = Panel::Top(e); top && top->textEntry) return;
    if (in.GetKeyDown(KeyCode::M)) ToggleMute();
    const int step = PlayerSettings::kStep;
    // The notice quotes what the setter returns, not the sum asked for.
    if (in.GetKeyDown(KeyCode::Minus)) Tell(e, "Sound " + std::to_string(s.SetSoundVolume(s.soundVolume() - step)) + "%");
    if (in.GetKeyDown(KeyCode::Equals)) Tell(e, "Sound " + std::to_string(s.SetSoundVolume(s.soundVolume() + step)) + "%");
    if (in.GetKeyDown(KeyCode::LeftBracket))
        Tell(e, "Music " + std::to_string(s.SetMusicVolume(s.musicVolume() - step)) + "%");
    if (in.GetKeyDown(KeyCode::RightBracket))
        Tell(e, "Music " + std::to_string(s.SetMusicVolume(s.musicVolume() + step)) + "%");
    if (in.GetKeyDown(KeyCode::F12)) Tell(e, "Screenshot saved in the data folder");
    // Set again so that a mute key pressed this frame shows at once.
    if (Text* mark = mutedMark.Get()) mark->enabled = s.muted();
}
