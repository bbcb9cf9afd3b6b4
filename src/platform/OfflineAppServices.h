#pragma once
// A system with no network and no browser: the engine's default until the program sets the
// real services, so an engine in a test or a verifier never reaches the machine around it.
#include <string>
#include <string_view>

#include "platform/AppServices.h"

class OfflineAppServices : public AppServices {
public:
    int NetworkReachability() override { return 0; }
    bool OpenURL(std::string_view) override { return false; }
    std::string ApplicationIdentifier() const override { return std::string(kApplicationId); }
};
