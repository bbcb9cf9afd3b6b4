#pragma once
// A games service that is never reachable: sign-ins and reports fail (a frame later, like
// any answer). The engine's default until a real one is set.
#include "platform/GamesService.h"

class OfflineGamesService : public GamesService {
public:
    void Activate() override {}
    bool IsSignedIn() const override { return false; }
    void SignIn(Completion done) override { Complete(std::move(done), false); }
    void ReportScore(std::int64_t, std::string_view, Completion done) override { Complete(std::move(done), false); }
    void ShowLeaderboard(std::string_view) override {}
};
