#pragma once
// How to play, on one card: the swipe rule, the clearing rule, the pickups and their points,
// the keys and the gamepad. The "?" on the menu opens it; on the very first start it opens
// by itself, once (remembered in the settings file).
#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/Handle.h"

class Panel;

class HelpPanel : public Component {
public:
    static constexpr std::string_view kSeenKey = "help_seen";

    std::unique_ptr<Component> Clone() const override { return std::make_unique<HelpPanel>(*this); }

    // Set in the scene: the card's panel, and whether this scene opens it by itself on the
    // first start. This component's own object stays active.
    Ref<Panel> panel;
    bool showOnFirstStart = false;

    void Start() override;
    // Bound to the "?" button and the card's CLOSE.
    void Show();
    void Close();
};
