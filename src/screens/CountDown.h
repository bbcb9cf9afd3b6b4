#pragma once
// The "3", "2", "1", "GO" count that opens a game; swipes are switched on at its end.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Handle.h"

class SFX;
class SwipeControl;
class Text;

class CountDown : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CountDown>(*this); }

    // Set in the scene.
    Ref<SwipeControl> swipeControl;
    // Raised once, when the count is over.
    Event<> onDone;
    // The label on this object, taken by the start routine.
    Ref<Text> text;

    void Start() override;

private:
    Routine Run();
    // Shows one figure with its pop-in and its sound, then waits a second.
    Routine Count(std::string str, void (SFX::*action)());
};
