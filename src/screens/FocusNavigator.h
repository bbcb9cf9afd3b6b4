#pragma once
// Keyboard and gamepad use of the screens: Tab / Shift+Tab, the arrow keys and the D-pad move
// a visible focus between the buttons of the topmost panel (or of the bare screen), Enter,
// Space or A presses the focused one, Esc or B backs out (the topmost panel closes; in play
// the pause panel opens; on the bare menu the game quits), and P, Start or the window losing
// focus pause a game. One per scene; it reads input after the screens' own updates.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"

class Button;
class Image;
class Panel;
class UIRect;

class FocusNavigator : public Component {
public:
    // Canvas units the focus ring stands out round its button.
    static constexpr float kRingMargin = 10.0f;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<FocusNavigator>(*this); }

    // Set in the scene.
    Ref<Button> firstFocus;    // the bare screen's main action (PLAY), or none
    Ref<Panel> pausePanel;     // in play: what Esc, P, Start and focus loss open
    bool quitOnBack = false;   // the menu: Esc on the bare screen quits
    Ref<Image> ring;           // drawn behind the focused button

    void Start() override;
    void Update() override;

    // The buttons the focus moves between, top to bottom and left to right.
    std::vector<Button*> Candidates() const;
    Button* Focused() const;
    // Whether the ring shows: after a key or pad moved or pressed, until the next mouse press.
    bool RingShown() const { return ringShown_; }

private:
    bool IsCandidate(const Button* button) const;
    void Move(int by);
    void PlaceRing();
    bool adShownLastFrame_ = false;
    bool ringShown_ = false;
};
