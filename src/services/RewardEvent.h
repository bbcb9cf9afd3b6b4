#pragma once
// The outcome of one rewarded-video request.
#include <string>

struct RewardEvent {
    // The ad network said the user earned the reward.
    bool IsRewarded = false;
    // The reward as the ad unit is configured; empty and 0 without a reward.
    std::string Type;
    double Amount = 0.0;
    // For the user: "Rewarded!" or "Video not ready\nTry again!".
    std::string Message;
};
