/*
 * Counts or stores each call and answers sign-ins and score reports through Complete, with the
 * outcome taken from the public flags.
 */
#pragma once
// A games service whose sign-in and report outcomes the test decides.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GamesService.h"

class FakeGamesService : public GamesService {
public:
    bool signedIn = false;
    bool signInSucceeds = true;
    bool reportSucceeds = true;
    int activations = 0;
    int signIns = 0;
    std::vector<std::int64_t> reported;
    std::vector<std::string> shown;

    void Activate() override { ++activations; }
    bool IsSignedIn() const override { return signedIn; }
    void SignIn(Completion done) override {
        ++signIns;
        // Read at the call, so changing the flag later does not alter this sign-in's answer.
        const bool ok = signInSucceeds;
        Complete(
            [this, ok, done = std::move(done)](bool) {
                // Set before `done` runs, so the callback already finds IsSignedIn true.
                if (ok) signedIn = true;
                if (done) done(ok);
            },
            ok);
    }
    void ReportScore(std::int64_t score, std::string_view, Completion done) override {
        // Recorded even when the report is set to fail.
        reported.push_back(score);
        Complete(std::move(done), reportSucceeds);
    }
    void ShowLeaderboard(std::string_view id) override { shown.emplace_back(id); }
};
