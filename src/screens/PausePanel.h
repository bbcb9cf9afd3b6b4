#pragma once
// The pause panel's doings: while it is open the game's clock stands (time scale 0), the
// sounds that were playing hold, and the board takes no swipes; it offers RESUME, the sound
// on or off, SETTINGS and QUIT TO MENU. Quitting to the menu leaves the game cut short, so
// the window keeps its replay to resume.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"

class AudioSource;
class Panel;
class Text;

class PausePanel : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PausePanel>(*this); }

    // Set in the scene.
    Ref<Panel> settingsPanel;
    Ref<Text> soundLabel;

    // What the window reads after a frame: the player quit a game in progress to the menu.
    struct Outcome {
        bool quitToMenu = false;
    };
    static Outcome& State(Engine& engine);
    static bool Paused(Engine& engine);
    // Real seconds the game has spent paused, its clock standing.
    static double PausedSeconds(Engine& engine);

    void Awake() override;
    void Update() override;

    // Bound to the panel's buttons and to its opening and closing.
    void Resume();
    void ToggleSound();
    void OpenSettings();
    void QuitToMenu();
    void OnOpened();
    void OnClosed();

private:
    void ShowSound();
    struct Flag {
        bool paused = false;
        double pausedSeconds = 0.0;
    };
    float scaleBefore_ = 1.0f;
    std::vector<Ref<AudioSource>> held_;
};
