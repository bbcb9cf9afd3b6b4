#pragma once
// The app services as the engine sees them while a run is recorded or replayed: recording,
// each answer of the real ones is noted; replaying, the recorded answer is given and nothing
// outside is asked (no browser opens).
#include "platform/AppServices.h"

class ReplayRecorder;
class ReplayPlayer;

class TappedAppServices : public AppServices {
public:
    explicit TappedAppServices(AppServices& live) : live_(live) {}
    void SetRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    void SetPlayer(ReplayPlayer* player) { player_ = player; }

    int NetworkReachability() override;
    bool OpenURL(std::string_view url) override;
    std::string ApplicationIdentifier() const override { return live_.ApplicationIdentifier(); }

private:
    AppServices& live_;
    ReplayRecorder* recorder_ = nullptr;
    ReplayPlayer* player_ = nullptr;
};
