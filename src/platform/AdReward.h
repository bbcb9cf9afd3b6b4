#pragma once
// What the rewarded-video notification carries: the reward configured for the ad unit.
#include <string>

#include "platform/EventArgs.h"

class AdReward : public EventArgs {
public:
    AdReward() = default;
    AdReward(std::string type, double amount) : Type(std::move(type)), Amount(amount) {}
    std::string Type;
    double Amount = 0.0;
};
