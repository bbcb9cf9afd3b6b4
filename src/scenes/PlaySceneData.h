#pragma once
// The play scene: the board, the piece, the swipe detector, the countdown, the continue
// offer, the game-over caption and the score.
#include <string_view>

class Engine;

namespace PlaySceneData {
inline constexpr std::string_view kPath = "Scenes/Play";
void Build(Engine& engine);
}  // namespace PlaySceneData
