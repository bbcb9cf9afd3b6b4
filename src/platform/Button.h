#pragma once
// A clickable UI element: its object's UIRect is where it can be pressed. The pointer
// dispatch clicks it on a tap that starts and ends on it, and sets its visual state.
#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"

class Button : public Component {
public:
    Button() = default;
    // A copy keeps its settings and bindings (their receivers are not re-pointed: a handler
    // aimed inside the copied hierarchy still reaches the original) but not its looks.
    Button(const Button& other);
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }

    // A button that is not interactable still takes presses (nothing under it gets them)
    // but never clicks.
    bool interactable = true;
    Event<> onClick;

    // Raises onClick when interactable and active in the scene (taps, scripted clicks and
    // the built-in player all come through here).
    void Click();

    // For the renderer. Hovered: the mouse is over it. Pressed: held down by a pointer that
    // began on it and is still over it. Neither while inactive; pressed never while not
    // interactable.
    bool IsHovered() const { return hovered_ && isActiveAndEnabled(); }
    bool IsPressed() const { return pressed_ && interactable && isActiveAndEnabled(); }

private:
    friend class PointerDispatch;
    bool hovered_ = false;
    bool pressed_ = false;
};
