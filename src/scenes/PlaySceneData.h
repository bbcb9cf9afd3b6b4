#pragma once
// The play scene: the board, the piece, the swipe detector, the countdown, the continue
// offer, the game-over caption and the score.
#include <string_view>

class Engine;

namespace PlaySceneData {
inline constexpr std::string_view kPath = "Scenes/Play";
// The pause caption's object, inactive until the window pauses the game.
inline constexpr std::string_view kPausedOverlay = "PausedOverlay";
inline constexpr int kPausedOrder = 100;
void Build(Engine& engine);
}  // namespace PlaySceneData
