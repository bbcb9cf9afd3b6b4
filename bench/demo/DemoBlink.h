#pragma once
// Demonstration piece: a routine that switches a child on and off on a beat.
#include <memory>

#include "platform/Engine.h"

class DemoBlink : public Component {
public:
    float period = 0.25f;
    Ref<GameObject> lamp;
    int toggles = 0;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DemoBlink>(*this); }
    void Start() override { StartRoutine(Blink(), "Blink"); }

private:
    Routine Blink() {
        for (;;) {
            co_await WaitForSeconds{period};
            if (GameObject* l = lamp.Get()) l->SetActive(!l->activeSelf());
            ++toggles;
            co_await WaitForEndOfFrame{};
        }
    }
};
