#pragma once
// The menu's leaderboard pieces: its GameCenter, the leaderboard and rate buttons beside the
// start button, and the in-game leaderboard panel (hidden until the games service asks).
class Engine;
class GameCenter;
class LeaderboardScreen;

namespace LeaderboardPanel {
struct Parts {
    GameCenter* gameCenter = nullptr;
    LeaderboardScreen* screen = nullptr;
};
Parts Build(Engine& engine);
}  // namespace LeaderboardPanel
