#pragma once
// The play scene: the board, the piece, the swipe detector, the countdown, the continue
// offer, the game-over caption and the score.
#include <string_view>

class ContinueMenu;
class Engine;
class GameController;
class GameOver;
class Score;

namespace PlaySceneData {
inline constexpr std::string_view kPath = "Scenes/Play";
// The pause panel's object, hidden until the game is paused.
inline constexpr std::string_view kPausedOverlay = "PausePanel";
void Build(Engine& engine);

// Connects the board's controller to the screens above it: the score it reads and that is
// posted at game over, the game-over caption, and the continue offer (may be absent) with its
// answer. A connection ends quietly once either side is gone.
void ConnectScreens(GameController& controller, ContinueMenu* offer, GameOver& gameOver, Score& score);
}  // namespace PlaySceneData
