#include "pieces/CameraColor.h"

#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "services/PlayerSettings.h"

bool& CameraColor::init(Engine& engine) { return engine.State<Shared>().init; }
Color& CameraColor::color(Engine& engine) { return engine.State<Shared>().color; }

void CameraColor::Start() {
    camera = Ref<Camera>(gameObject().GetComponent<Camera>());
    Shared& shared = engine().State<Shared>();
    if (!shared.init) {
        if (Camera* c = camera.Get()) shared.color = c->backgroundColor;
        shared.init = true;
    }
}

void CameraColor::Update() {
    Random& random = engine().random();
    Color& color = engine().State<Shared>().color;
    // Three draws per frame, red, green, blue, from the game's shared generator; reduced
    // motion drifts slower on the same draws, so the game's sequence is the same.
    const float k = PlayerSettings::Of(engine()).reducedMotion() ? 0.25f : 1.0f;
    color.r += random.Range(-0.01f, 0.01f) * k;
    color.g += random.Range(-0.01f, 0.01f) * k;
    color.b += random.Range(-0.01f, 0.01f) * k;
    color.r = Mathf::Clamp01(color.r);
    color.g = Mathf::Clamp01(color.g);
    color.b = Mathf::Clamp01(color.b);
    if (Camera* c = camera.Get()) c->backgroundColor = color;
}
