/*
 * Ties a scene node to its engine: the object holds a slot in the engine's table, owns its
 * components and reaches its parent and children through its transform. AddComponent builds a
 * component and passes it to Attach, which sets the owner before telling the engine. Component
 * lookups test the list in order of attachment. Ref's pointer constructor is defined here because
 * it needs the complete GameObject and Component types.
 */
#pragma once
// A scene object: name, tag, active flag, a transform and its components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/PoolAllocator.h"
#include "platform/Transform.h"

class Engine;

class GameObject : public PooledObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    // The slot table and the transforms linked to this one hold its address, so an object stays
    // where it was built.
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return *engine_; }
    ObjectId Id() const { return id_; }
    // The table this object's handles resolve through (its engine's).
    const ObjectSlots& slots() const { return *slots_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    // True when this object and every parent are active.
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Marked by Destroy: still usable until the end of the frame.
    bool IsDestroying() const { return destroying_; }
    bool KeepAcrossScenes() const { return keepAcrossScenes_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        // Stays valid when components_ grows, since only the owning pointers move.
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }

    // T may be a base class: the first attached component that casts to it wins.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        // Repeated for each child, so an inactive child is passed over together with everything
        // below it.
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (auto* t = child->gameObject().template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // The live list: adding a component may reallocate it and invalidate a running iteration.
    const PoolVector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* FindChild(std::string_view name) const;

private:
    friend class Engine;
    void Attach(std::unique_ptr<Component> component);

    Engine* engine_;
    // Declared before id_, whose initializer calls Acquire through it.
    ObjectSlots* slots_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroying_ = false;
    // When set, the destructor leaves the slot alone.
    bool detached_ = false;  // left the scene; memory freed at the end of the frame
    bool keepAcrossScenes_ = false;
    double destroyAt_ = -1.0;
    Transform transform_;
    PoolVector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T>::Ref(T* target) {
    if (!target) return;
    if constexpr (std::is_same_v<T, GameObject>) {
        id_ = target->Id();
        base_ = target;
        slots_ = &target->slots();
    } else {
        static_assert(std::is_base_of_v<Component, T>, "Ref<T> names a GameObject or a component");
        // A component has no slot of its own; the handle borrows its owner's id and goes stale
        // with the owner.
        id_ = target->gameObject().Id();
        // The cast may shift the address when T has several bases. Repoint keeps that distance:
        // with base_ at 1000 and raw_ at 1016, a copy at 2000 gives raw_ 2016.
        base_ = static_cast<Component*>(target);
        slots_ = &target->gameObject().slots();
    }
    raw_ = target;
}
