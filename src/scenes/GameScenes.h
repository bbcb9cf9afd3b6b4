#pragma once
// The game's two scenes, "Scenes/MainMenu" and "Scenes/Play", built in code, and the parts
// both of them share (camera, light, services, the board with its piece).
#include <memory>
#include <string>
#include <vector>

#include "platform/Handle.h"
#include "platform/Types.h"

class Engine;
class GameObject;
class GameController;
class MainCharacter;
class MainCharacterBody;
class MainCharacterHead;
class Material;

void RegisterGameScenes(Engine& engine);

namespace GameScenes {
inline constexpr int kRows = 5;
// Where the camera rests: above the board, looking down at it from the corner of cell 0.
inline constexpr float kCameraHeight = 10.0f;
// The two-line edge of every button (canvas units per line), and how far a panel dims what
// is behind it.
inline constexpr float kButtonEdge = 3.0f;
inline constexpr float kScrimAlpha = 0.7f;
// The blue gem and its orb: a violet blue that no level's blocks share (the level colours
// include a sky blue and a deep blue).
inline constexpr Color kBlueGemColor{0.45f, 0.3f, 1.0f, 1.0f};
inline constexpr Color kBlueGemGlow{0.78f, 0.68f, 1.0f, 1.0f};

// The main camera (tagged "MainCamera", orthographic, isometric view of the board).
GameObject& AddCamera(Engine& engine);
GameObject& AddSunLight(Engine& engine);
// The persistent services as a scene holds them: SFX with its ten clips, Admob.
void AddServices(Engine& engine, bool showBanner);

// The per-level block materials: seven colours that stay apart for colour-blind players,
// emission black.
std::vector<std::shared_ptr<Material>> LevelMaterials();

// The board of one scene: the controller (with its music source), the 25 cell templates,
// the fixed-block and pickup templates and the piece on the middle cell. The controller's
// remaining references (hand, panels, score) are the scene's to set.
struct BoardObjects {
    GameController* controller = nullptr;
    MainCharacter* piece = nullptr;
    MainCharacterBody* body = nullptr;
    MainCharacterHead* head = nullptr;
};
BoardObjects AddBoard(Engine& engine);

// The blue gem's mark beside a GEMS caption: that is the pickup it counts.
GameObject& AddGemIcon(Engine& engine, Vector3 at);

// World position of a cell: x = column, z = row, one unit apart.
Vector3 CellPosition(int cell);
}  // namespace GameScenes
