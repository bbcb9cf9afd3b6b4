#pragma once
// The outcome of one rewarded-video request.
#include <string>

class RewardEvent {
public:
    bool IsRewarded = false;
    std::string Type;
    double Amount = 0.0;
    std::string Message;
};
