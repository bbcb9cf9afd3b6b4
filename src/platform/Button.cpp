#include "platform/Button.h"

Button::Button(const Button& other) : Component(other), interactable(other.interactable) {}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Raise();
}
