#pragma once
// The online leaderboard: signs the local player in, posts every game's score, shows the
// leaderboard and opens the store page for rating. A score that cannot be posted is kept
// under "NotPostScore" (the highest one only) and posted again after the next sign-in.
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"

class GameCenter : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GameCenter>(*this); }

    void Awake() override;
    void Start() override;

    // Posts the score, or remembers it when it cannot be posted.
    void PostScore(int score, bool repost);
    // For the menu's buttons.
    void ShowLeaderboard();
    void RateGame();

    static constexpr std::string_view kStorePath = "/store/apps/details";

private:
    static constexpr std::string_view pref = "NotPostScore";
    static std::string leaderboardId(Engine& engine);

    void Login();

    // The work of a completion, which may arrive after this component has gone with its scene:
    // the stored score must still be kept or cleared.
    static void PostScoreIn(Engine& engine, int score, bool repost);
    static void Save(Engine& engine, int score);
    static void OnSignedIn(Engine& engine, bool success);
    static void OnReported(Engine& engine, int score, bool repost, bool success);
};
