#pragma once
// The online leaderboard: signs the local player in, posts every game's score, shows the
// leaderboard and opens the store page for rating. A score that cannot be posted is kept
// under "NotPostScore" (the highest one only) and posted again after the next sign-in.
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Handle.h"

class Text;

class GameCenter : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GameCenter>(*this); }

    void Awake() override;
    void Start() override;
    // Reaps finished link openers and runs the notice's clock.
    void Update() override;

    // Set in the scene: a line that says, for a few seconds, that the store page did not open
    // (hidden otherwise). Without one, the failure is only in the log.
    Ref<Text> notice;
    static constexpr double kNoticeSeconds = 3.0;
    static constexpr std::string_view kLinkNotice = "The store page could not be opened";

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
    void ShowNotice();

    double noticeUntil_ = -1.0;  // real time; below 0: hidden

    // The work of a completion, which may arrive after this component has gone with its scene:
    // the stored score must still be kept or cleared.
    static void PostScoreIn(Engine& engine, int score, bool repost);
    static void Save(Engine& engine, int score);
    static void OnSignedIn(Engine& engine, bool success);
    static void OnReported(Engine& engine, int score, bool repost, bool success);
};
