#pragma once
// A small scene that exercises the engine (objects, routines, tweens) for the
// stats line and the benchmark.
#include <string_view>

class Engine;

namespace DemoScene {
inline constexpr std::string_view kPath = "Scenes/Demo";
// 60 bobbing objects, 20 of them blinking a lamp by routine, 30 spinning by tween.
void Build(Engine& engine);
void Register(Engine& engine);
}  // namespace DemoScene
