#pragma once
// The tweening facility: position (world, or one local axis), scale and rotate-by tweens.
//
// One running tween per object and kind. When a tween starts (its first step after the
// delay) on an object that runs one of the same kind, the running one is dropped, unless
// every argument is equal, in which case the new one is dropped. A tween takes its start
// value on that first step, and never before the object's components have started.
#include <cstdint>
#include <vector>

#include "platform/Ease.h"
#include "platform/GameObject.h"

enum class LoopType { None, Restart };

// The completion call: an operation on a component, compared by target and method.
struct TweenCallback {
    Ref<Component> target;
    void (Component::*method)() = nullptr;
    bool Empty() const { return method == nullptr; }
    friend bool operator==(const TweenCallback& a, const TweenCallback& b) {
        return a.method == b.method && a.target.Id() == b.target.Id() && a.target.BaseTarget() == b.target.BaseTarget();
    }
};

template <class C>
TweenCallback Call(C* component, void (C::*method)()) {
    return TweenCallback{Ref<Component>(static_cast<Component*>(component)),
                         static_cast<void (Component::*)()>(method)};
}

struct TweenOptions {
    float duration = 1.0f;
    Ease ease = Ease::EaseOutExpo;
    float delay = 0.0f;
    LoopType loop = LoopType::None;
    TweenCallback onComplete{};
};

enum class TweenKind : std::uint8_t { Move, MoveLocalX, MoveLocalY, MoveLocalZ, Scale, RotateBy };

class Engine;

class TweenRunner {
public:
    TweenRunner();
    void MoveTo(GameObject& object, Vector3 worldTarget, const TweenOptions& options);
    void MoveLocal(GameObject& object, int axis, float target, const TweenOptions& options);
    void ScaleTo(GameObject& object, Vector3 target, const TweenOptions& options);
    void RotateBy(GameObject& object, Vector3 degrees, const TweenOptions& options);
    void StopAll(const GameObject& object);

    // Tweens requested or running on the object (pending ones included).
    std::size_t Count(const GameObject& object) const;
    std::size_t Count() const;

    void Step(Engine& engine, float deltaTime);
    void Compact();

private:
    struct Entry {
        Ref<GameObject> target;
        TweenKind kind = TweenKind::Move;
        Vector3 to{0.0f};
        TweenOptions options;
        bool started = false;
        bool dead = false;
        double elapsed = 0.0;
        Vector3 from{0.0f};
        glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    void Add(GameObject& object, TweenKind kind, Vector3 to, const TweenOptions& options);
    static bool SameRequest(const Entry& a, const Entry& b);
    static void Apply(Entry& e, GameObject& object, float k);
    static void Capture(Entry& e, GameObject& object);
    std::vector<Entry> entries_;
    int depth_ = 0;
};

// Shorthands for game code.
namespace Tween {
void MoveTo(GameObject& object, Vector3 worldTarget, const TweenOptions& options);
void MoveLocalY(GameObject& object, float target, const TweenOptions& options);
void MoveLocalX(GameObject& object, float target, const TweenOptions& options);
void MoveLocalZ(GameObject& object, float target, const TweenOptions& options);
void ScaleTo(GameObject& object, Vector3 target, const TweenOptions& options);
void RotateBy(GameObject& object, Vector3 degrees, const TweenOptions& options);
}  // namespace Tween
