/*
 * Answers the engine's outside queries from the player if one is set, otherwise from the live
 * services, noting the result when a recorder is set.
 */
#include "app/TappedAppServices.h"

#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"

int TappedAppServices::NetworkReachability() {
    // Returning here also keeps replayed answers from being noted again.
    if (player_) return static_cast<int>(player_->Answer(ReplayEvent::Kind::Reachability, 0));
    const int reachability = live_.NetworkReachability();
    if (recorder_) recorder_->Note(ReplayEvent::Kind::Reachability, reachability);
    return reachability;
}

bool TappedAppServices::OpenURL(std::string_view url) {
    if (player_) return player_->Answer(ReplayEvent::Kind::OpenUrl, 0) != 0;
    const bool opened = live_.OpenURL(url);
    // Noted as 1 or 0; replay tests for nonzero.
    if (recorder_) recorder_->Note(ReplayEvent::Kind::OpenUrl, opened ? 1 : 0);
    return opened;
}
