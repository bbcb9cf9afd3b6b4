/*
 * Animates the block with scale tweens and with two routines that work out the blink colour afresh
 * each frame from the time since they began, so the pace does not depend on the frame rate. Both
 * routines write through a DrivenMaterial, taken from the renderer before the first blink, and
 * colour the same light.
 */
#include "pieces/Block.h"

#include "pieces/LevelManager.h"
#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/TweenRunner.h"

namespace {
// Blink units (p) since t0.
double BlinkUnits(const Engine& engine, double t0) { return (engine.time().timePrecise() - t0) * Block::blindSpeed; }

// The tolerance is in seconds, so it is multiplied by blindSpeed to become blink units. A frame
// that lands on the limit, give or take rounding, counts as reached but not as exceeded.
bool Reached(double p, float units) { return p + kTimeEpsilon * Block::blindSpeed >= static_cast<double>(units); }
bool Exceeded(double p, float units) { return p - kTimeEpsilon * Block::blindSpeed > static_cast<double>(units); }

// Gives `from` at p = 0, `to` at 1 and `from` again at 2.
Color Blink(Color from, Color to, double p) {
    return Mathf::Lerp(from, to, Mathf::PingPong(static_cast<float>(p), 1.0f));
}

// An odd number, so the first half runs out at white, where the second begins, and the second runs
// out at black. At 5 units per second each half lasts 0.6 s.
constexpr float kLevelUpPhase = 3.0f;  // blink units of each half of the level-up
// An exploding block swells for its last moments, and its debris flies from a quarter of
// the blinking on.
constexpr float kSwellTime = 0.2f, kSwellDelay = 0.6f, kSwellScale = 1.2f;
constexpr float kDebrisFrom = 0.25f;  // share of the blinking
}  // namespace

Block::Block(const Block& other)
    : Component(other),
      particles(other.particles),
      mats(other.mats),
      light(other.light),
      maxScale(other.maxScale),
      isDynamic(other.isDynamic) {}

MeshRenderer* Block::Renderer() const { return gameObject().GetComponent<MeshRenderer>(); }

// Remembers the shared material worn now, so that SetEmission can notice a later swap. With a null
// renderer, later writes do nothing.
void Block::DrivenMaterial::Take(MeshRenderer* r) {
    renderer = r;
    source = r ? r->sharedMaterial : nullptr;
    if (r) r->material();
}

void Block::DrivenMaterial::SetEmission(Color c) const {
    // The renderer's instance belongs to the material it wore when taken; after a swap the
    // old instance is gone and nothing shows the colour any more.
    MeshRenderer* r = renderer.Get();
    if (!r || r->sharedMaterial != source) return;
    r->material().SetColor("_EmissionColor", c);
}

// The light takes the colour even when SetEmission declines to write.
void Block::SetBlink(const DrivenMaterial& driven, Color c) const {
    driven.SetEmission(c);
    if (Light* l = light.Get()) l->color = c;
}

void Block::WearLevelMaterial() {
    if (mats.empty()) return;
    const int n = static_cast<int>(mats.size());
    int i = LevelManager::CurrentLevelIndex(engine()) % n;
    // The remainder keeps the sign of the index: with 5 materials, -1 gives -1, which is lifted to
    // 4.
    if (i < 0) i += n;
    if (MeshRenderer* r = Renderer()) r->SetSharedMaterial(mats[static_cast<std::size_t>(i)]);
}

void Block::Start() {
    transform().SetLocalScale(Vector3(0.0f));
    if (Light* l = light.Get()) l->enabled = false;
    WearLevelMaterial();
    for (const Ref<ParticleSystem>& p : particles)
        if (ParticleSystem* ps = p.Get()) ps->gameObject().SetActive(false);
    // isDynamic is read only here, so it must be settled before this step; ConstBlock clears it
    // before calling Block::Start.
    if (isDynamic) Bind(LevelManager::onLevelUp(engine()), &Block::OnLevelUp);
}

void Block::OnValidate() { transform().SetLocalScale(Vector3(maxScale)); }

void Block::OnAppear() {
    Tween::ScaleTo(gameObject(), Vector3(maxScale), TweenOptions{.duration = appearTime, .ease = Ease::EaseOutBack});
}

void Block::Explode() { StartRoutine(ExplodeAndDestroy()); }

Routine Block::ExplodeAndDestroy() {
    Tween::ScaleTo(gameObject(), Vector3(kSwellScale * maxScale),
                   TweenOptions{.duration = kSwellTime, .ease = Ease::EaseOutBack, .delay = kSwellDelay});
    if (Light* l = light.Get()) l->enabled = true;
    DrivenMaterial driven;
    driven.Take(Renderer());
    const double t0 = engine().time().timePrecise();
    // 2 blinks of 2 units make 4 units, or 0.8 s, which is also when the swell ends (0.6 s delay
    // plus 0.2 s).
    const float length = blindCount * 2.0f;
    for (;;) {
        const double p = BlinkUnits(engine(), t0);
        if (Reached(p, length)) {
            engine().Destroy(gameObject());
            co_return;
        }
        // The debris starts once p passes 4 * 0.25 = 1 unit, 0.2 s in, at the first white peak.
        if (Exceeded(p, length * kDebrisFrom))
            for (const Ref<ParticleSystem>& ref : particles)
                if (ParticleSystem* ps = ref.Get()) ps->gameObject().SetActive(true);
        SetBlink(driven, Blink(Color::Black(), Color::White(), p));
        co_await WaitForEndOfFrame{};
    }
}

void Block::OnLevelUp(int /*level*/) {
    // An inactive block skips the material swap too, as that is part of the routine.
    if (!gameObject().activeInHierarchy()) return;
    StartRoutine(LevelUpAnim());
}

Routine Block::LevelUpAnim() {
    DrivenMaterial driven;
    driven.Take(Renderer());
    double t0 = engine().time().timePrecise();
    for (;;) {
        const double p = BlinkUnits(engine(), t0);
        if (Reached(p, kLevelUpPhase)) break;
        SetBlink(driven, Blink(Color::Black(), Color::White(), p));
        co_await WaitForEndOfFrame{};
    }
    // The swap reads the level index now, so it shows the level current at this moment.
    WearLevelMaterial();
    // Without taking the renderer again, SetEmission would still compare with the old material and
    // refuse to write after a swap.
    driven.Take(Renderer());
    t0 = engine().time().timePrecise();
    for (;;) {
        const double p = BlinkUnits(engine(), t0);
        if (Reached(p, kLevelUpPhase)) break;
        SetBlink(driven, Blink(Color::White(), Color::Black(), p));
        co_await WaitForEndOfFrame{};
    }
}
