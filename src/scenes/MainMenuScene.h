#pragma once
// The main menu: the start button in front of a board of its own that plays the tutorial.
#include <string_view>

class Engine;

namespace MainMenuScene {
inline constexpr std::string_view kPath = "Scenes/MainMenu";
void Build(Engine& engine);
}  // namespace MainMenuScene
