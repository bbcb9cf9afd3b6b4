#pragma once
// What the game asks of the system around it: is there a network, open a web link, who am I.
#include <string>
#include <string_view>

// The one identifier of the game, as the desktop entry and the store listing spell it.
inline constexpr std::string_view kApplicationId = "io.shunt.Shunt";

class AppServices {
public:
    virtual ~AppServices();

    // 0 none, 1 carrier data, 2 local-area network.
    virtual int NetworkReachability() = 0;
    // Hands the link to the desktop's browser; false when it was refused or could not start.
    virtual bool OpenURL(std::string_view url) = 0;
    virtual std::string ApplicationIdentifier() const = 0;
    // How many links handed over since the last call turned out not to open (the opener ran
    // and failed). Called once a frame by the game; an implementation that starts processes
    // reaps the finished ones here, never waiting.
    virtual int TakeFailedLinks() { return 0; }
};
