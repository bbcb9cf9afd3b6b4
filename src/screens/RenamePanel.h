#pragma once
// The leaderboard's name field: it opens on the current name, which the first key typed
// replaces (as selected text would); Backspace takes the last character back; Enter or OK keeps it, Esc or CANCEL leaves the name as it was. The name
// goes to the games service, which keeps it for the scores that follow.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

class Text;

class RenamePanel : public Component {
public:
    // Characters (code points) a name may have, as the leaderboard shows them.
    static constexpr std::size_t kMaxLength = 24;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<RenamePanel>(*this); }

    // Set in the scene: the field's text.
    Ref<Text> field;

    void Awake() override;
    void Update() override;

    // Opens the field with the player's current name.
    void Begin();
    // Bound to OK and CANCEL (and Esc, through the panel).
    void Keep();
    void Cancel();

    const std::string& Typed() const { return typed_; }

private:
    void ShowField();
    std::string typed_;
    bool fresh_ = false;  // still the name it opened with, as if selected
};
