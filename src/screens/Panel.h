#pragma once
// A panel over the current screen (leaderboard, rename, pause, settings, help, the continue
// offer): its object is shown while it is open. Open panels form a stack per game (its
// engine); Esc or a gamepad's B closes the topmost one first, and the keyboard focus moves
// between the buttons of the topmost one only. Closing a panel gives the focus back to the
// button that had it before. Scenes build panels hidden.
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Handle.h"

class Button;
class Engine;

class Panel : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Panel>(*this); }

    // Set in the scene.
    std::string title;          // its name in the trace
    bool holdsBoard = false;    // the board takes no swipes while it is open
    bool closesOnBack = true;   // Esc / B closes it (the continue offer must be answered)
    bool textEntry = false;     // holds a text field: Space types, Enter is the field's
    Ref<Button> firstFocus;     // where the focus starts when it opens

    // Esc / B on it: bound handlers decide (the leaderboard tells its service); unbound, it
    // simply closes.
    Event<> onBack;
    // Enter on a panel with a text field.
    Event<> onSubmit;
    Event<> onOpened;
    Event<> onClosed;

    void OnDestroy() override;

    void Open();
    void Close();
    void Back();
    bool IsOpen() const;

    // The topmost open panel of the game, or none.
    static Panel* Top(Engine& engine);
    static std::vector<Panel*> OpenPanels(Engine& engine);

    // The keyboard focus of the game: a button of the topmost panel (or of the bare screen).
    static Ref<Button>& Focus(Engine& engine);

private:
    struct Entry {
        Ref<Panel> panel;
        Ref<Button> focusBefore;
    };
    struct Stack {
        std::vector<Entry> entries;
        Ref<Button> focus;
    };
    static Stack& StackOf(Engine& engine);
    static void Prune(Engine& engine);
    static void UpdateHold(Engine& engine);
    void Trace(bool open);
};
