/*
 * Freezes the game when its panel opens and sets it going again when the panel closes, through
 * handlers bound in Awake. The paused flag and the paused seconds live in the engine, while the
 * old time scale and the held sounds belong to this component. Quitting does not close the panel:
 * it calls OnClosed directly, then loads the menu.
 */
#include "screens/PausePanel.h"

#include <string>

#include "pieces/LevelManager.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "screens/Panel.h"
#include "services/PlayerSettings.h"

PausePanel::Outcome& PausePanel::State(Engine& engine) { return engine.State<Outcome>(); }

bool PausePanel::Paused(Engine& engine) { return engine.State<Flag>().paused; }

double PausePanel::PausedSeconds(Engine& engine) { return engine.State<Flag>().pausedSeconds; }

void PausePanel::Awake() {
    if (Panel* panel = gameObject().GetComponent<Panel>()) {
        Bind(panel->onOpened, &PausePanel::OnOpened);
        Bind(panel->onClosed, &PausePanel::OnClosed);
    }
}

void PausePanel::Update() {
    // Unscaled time is needed, as OnOpened sets the time scale to 0.
    if (Paused(engine())) engine().State<Flag>().pausedSeconds += engine().time().unscaledDeltaTime();
    ShowSound();
}

void PausePanel::ShowSound() {
    if (Text* label = soundLabel.Get()) label->SetText(PlayerSettings::Of(engine()).muted() ? "SOUND: OFF" : "SOUND: ON");
}

void PausePanel::OnOpened() {
    Engine& e = engine();
    e.State<Flag>().paused = true;
    // Must be read before the scale is zeroed, or OnClosed would restore 0 and the clock would
    // stay still.
    scaleBefore_ = e.time().timeScale();
    e.time().SetTimeScale(0.0f);
    held_.clear();
    for (AudioSource* source : e.FindObjectsOfType<AudioSource>())
        if (source->isPlaying()) {
            // Only sources playing now are listed, so one that was silent before the pause stays
            // silent after it.
            source->Pause();
            held_.push_back(Ref<AudioSource>(source));
        }
    ShowSound();
}

void PausePanel::OnClosed() {
    Engine& e = engine();
    // Keeps a second call from restoring the scale or the sounds again, for instance one that
    // follows QuitToMenu.
    if (!e.State<Flag>().paused) return;
    e.State<Flag>().paused = false;
    e.time().SetTimeScale(scaleBefore_);
    for (Ref<AudioSource>& source : held_)
        if (AudioSource* s = source.Get()) s->UnPause();
    held_.clear();
}

void PausePanel::Resume() {
    if (Panel* panel = gameObject().GetComponent<Panel>()) panel->Close();
}

void PausePanel::ToggleSound() {
    PlayerSettings& settings = PlayerSettings::Of(engine());
    settings.SetMuted(!settings.muted());
    ShowSound();
}

void PausePanel::OpenSettings() {
    if (Panel* panel = settingsPanel.Get()) panel->Open();
}

void PausePanel::QuitToMenu() {
    Engine& e = engine();
    // A further press while a load is pending changes nothing.
    if (e.IsSceneLoadPending()) return;
    State(e).quitToMenu = true;
    OnClosed();
    // Overrides the scale OnClosed has just restored, so the menu is loaded at normal speed
    // whatever the game ran at.
    e.time().SetTimeScale(1.0f);
    LevelManager::SetCurrentLevelIndex(e, 0);
    e.LoadScene("Scenes/MainMenu");
}
