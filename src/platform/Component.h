#pragma once
// A behaviour attached to one scene object. The engine calls its steps in creation order:
// Awake when it is created (or when its object first becomes active), Start before its
// first frame, Update every frame while active, OnTriggerEnter on new trigger contacts,
// OnDestroy when its object leaves the scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/PoolAllocator.h"
#include "platform/Routine.h"
#include "platform/Subscription.h"

class GameObject;
class Transform;
class Engine;
class Collider;
struct PointerEventData;

class Component : public PooledObject {
public:
    Component() = default;
    // Copies keep their settings but none of the engine's bookkeeping.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    // Active in the scene: its object and all the object's parents are active.
    bool isActiveAndEnabled() const;
    bool HasStarted() const { return started_; }
    // Its object has left the scene (the component is freed at the end of the frame).
    bool IsDestroyed() const { return destroyed_; }
    // Grows with every component attached to the engine: sorts components of different
    // types into the order they were made.
    std::uint64_t CreationIndex() const { return creationIndex_; }

    // Every concrete component returns a copy of itself: `return std::make_unique<T>(*this);`.
    virtual std::unique_ptr<Component> Clone() const = 0;

    // Timed routines owned by this component; they end when it is destroyed.
    RoutineHandle StartRoutine(Routine routine, std::string_view name = {});
    RoutineHandle StartRoutine(std::string_view registeredName);
    void StopRoutine(std::string_view name);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Listens to `event` with one of this component's methods, until the component is
    // destroyed (the engine ends the binding right after OnDestroy), e.g.
    // `Bind(admob.OnVideoClose, &ContinueMenu::OnVideoClose)`; a scene wires a button with
    // `starter.Bind(button.onClick, &StartGameButton::StartGame)`.
    template <class C, class... Args>
    void Bind(Event<Args...>& event, void (C::*method)(Args...)) {
        static_assert(std::is_base_of_v<Component, C>);
        C* self = dynamic_cast<C*>(this);
        if (self == nullptr || method == nullptr || destroyed_) return;
        const auto* interned = detail::InternMethod(method);
        Keep(event.Bind([self, interned](Args... args) { (self->**interned)(std::forward<Args>(args)...); }));
    }
    // Bindings made with Bind that are still live.
    std::size_t BindingCount() const;

    // The engine's steps.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDestroy() {}
    // Pointer drags over the object's screen region (see DragArea).
    virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
    virtual void OnDrag(const PointerEventData& /*data*/) {}
    virtual void OnEndDrag(const PointerEventData& /*data*/) {}

protected:
    // Routines that can be started by name, e.g. RegisterRoutine("Tuto", &GameController::Tuto).
    template <class T>
    void RegisterRoutine(std::string name, Routine (T::*method)()) {
        namedRoutines_.emplace_back(std::move(name),
                                    [method](Component& self) { return (static_cast<T&>(self).*method)(); });
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class ComponentRegistry;
    void Keep(Subscription subscription);
    void EndBindings() { subscriptions_.clear(); }
    GameObject* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::uint64_t creationIndex_ = 0;
    PoolVector<std::pair<std::string, std::function<Routine(Component&)>>> namedRoutines_;
    PoolVector<Subscription> subscriptions_;  // never copied: a copy listens to nothing
};
