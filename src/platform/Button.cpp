#include "platform/Button.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/OutsideTap.h"

Button::Button(const Button& other) : Component(other), interactable(other.interactable), onClick(other.onClick) {}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // A click from outside the frame is input a replay must give back.
    if (OutsideTap* tap = engine().outsideTap(); tap && !engine().InFrame()) tap->ClickedBetweenFrames(gameObject().name());
    onClick.Raise();
}
