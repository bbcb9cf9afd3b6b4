#pragma once
// Where the game's online services live: the leaderboard it posts to and the store page it
// opens for rating. Built-in values, each replaceable by an environment variable for a
// different account or store; a value that cannot be right is refused with one warning (once
// per game, its engine).
#include <string>
#include <string_view>

class Engine;

class ServiceSettings {
public:
    static constexpr std::string_view kLeaderboardId = "shunt_best_scores";
    static constexpr std::string_view kStoreUrl = "https://play.google.com";
    static constexpr const char* kLeaderboardIdVariable = "SHUNT_LEADERBOARD_ID";
    static constexpr const char* kStoreUrlVariable = "SHUNT_STORE_URL";

    // SHUNT_LEADERBOARD_ID when it is 1 to 128 printable characters without spaces.
    static std::string LeaderboardId(Engine& engine);
    // SHUNT_STORE_URL when it is an http:// or https:// address with a host and no spaces or
    // control characters; without trailing slashes either way.
    static std::string StoreUrl(Engine& engine);

private:
    // The variable's value when it is set, usable and not empty; else `fallback`, with a
    // warning the first time a given bad value is seen.
    static std::string Read(const char* variable, std::string_view fallback, bool (*usable)(std::string_view),
                            std::string& warned, std::string_view expected);
    // The bad values already warned about, kept in the engine.
    struct Warned {
        std::string warnedLeaderboardId_;
        std::string warnedStoreUrl_;
    };
};
