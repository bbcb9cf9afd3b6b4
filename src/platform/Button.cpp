#include "platform/Button.h"

Button::Button(const Button& other) : Component(other), interactable(other.interactable), onClick(other.onClick) {}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Raise();
}
