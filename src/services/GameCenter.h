#pragma once
// The online leaderboard. No games service is connected yet, so the local player is never
// signed in: every score is kept under "NotPostScore" (the highest one) for a later post.
#include <memory>
#include <string_view>

#include "platform/Component.h"

class GameCenter : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GameCenter>(*this); }

    // Posts the score, or remembers it when it cannot be posted.
    void PostScore(int score, bool repost);

private:
    static constexpr std::string_view pref = "NotPostScore";
    bool IsSignedIn() const;
    void Save(int score);
};
