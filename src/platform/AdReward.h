#pragma once
// What the rewarded-video notification carries: the reward configured for the ad unit.
#include <string>

struct AdReward {
    std::string Type;
    double Amount = 0.0;
};
