/*
 * Fills an engine with 60 pieces in rows of eight, so piece 13 stands at x 5, z 1. The index also
 * picks the extras: the first 20 get a blinking child lamp, the last 30 a spin lasting 1 to 5
 * seconds.
 */
#include "demo/DemoScene.h"

#include <string>

#include "platform/Engine.h"
#include "demo/DemoBlink.h"
#include "demo/DemoBob.h"
#include "demo/DemoSpin.h"

namespace DemoScene {
void Build(Engine& engine) {
    for (int i = 0; i < 60; ++i) {
        GameObject& o = engine.CreateObject("Piece " + std::to_string(i));
        o.transform().SetPosition(Vector3(static_cast<float>(i % 8), 0.0f, static_cast<float>(i / 8)));
        o.AddComponent<DemoBob>().phase = static_cast<float>(i) * 0.3f;
        if (i < 20) {
            GameObject& lamp = engine.CreateObject("Lamp", &o);
            o.AddComponent<DemoBlink>().lamp = Ref<GameObject>(&lamp);
        }
        if (i >= 30) o.AddComponent<DemoSpin>().seconds = 1.0f + static_cast<float>(i % 5);
    }
}

void Register(Engine& engine) { engine.RegisterScene(std::string(kPath), Build); }
}  // namespace DemoScene
