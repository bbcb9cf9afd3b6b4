#pragma once
// The sound keys of every screen: M mutes, "-" / "=" turn the sound down / up, "[" / "]" the
// music, each remembered and told in a notice; F12 (the window saves the picture) is told too.
// Also the speaker button's doings: it shows and toggles the mute state.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"

class Text;

class SoundKeys : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SoundKeys>(*this); }

    // Set in the scene: the speaker button's crossed-out mark, shown while muted.
    Ref<Text> mutedMark;

    void Awake() override;
    void Update() override;
    // Bound to the speaker button.
    void ToggleMute();
};
