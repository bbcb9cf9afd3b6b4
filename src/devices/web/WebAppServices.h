#pragma once
// What the game asks of the browser: is it online (navigator.onLine; a connection the browser
// has counts as a local-area network, so the house ads load as on the desktop), and opening a
// link in a new tab.
#include <optional>

#include "platform/AppServices.h"

class WebAppServices : public AppServices {
public:
    // A fixed answer instead of the browser's (the page's ?reachability=N).
    void OverrideReachability(std::optional<int> reachability) { override_ = reachability; }
    int NetworkReachability() override;
    bool OpenURL(std::string_view url) override;
    std::string ApplicationIdentifier() const override { return std::string(kApplicationId); }

private:
    std::optional<int> override_;
};
