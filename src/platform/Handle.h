#pragma once
// Weak handles to scene objects and components.
//
// Every live GameObject owns one slot in its engine's table; the slot's generation moves
// on when the object is destroyed, so a handle kept across frames compares equal to none
// afterwards instead of dangling. A handle resolves through the table of the engine its
// target lives in, so engines running side by side never see each other's objects.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/PoolAllocator.h"

class GameObject;
class Component;

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// One engine's slots. Grows only; slots are reused with a new generation.
class ObjectSlots {
public:
    // Room for a full scene and its turnover, so handing out slots mid-game never grows.
    ObjectSlots() {
        slots_.reserve(1024);
        free_.reserve(1024);
    }
    ObjectId Acquire(GameObject* object);
    void Release(ObjectId id);
    GameObject* Resolve(ObjectId id) const;  // nullptr once the object is destroyed

private:
    struct Slot {
        std::uint32_t generation = 1;
        GameObject* object = nullptr;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

class RefBase;

// While a hierarchy is being copied, every handle copied into the new components is
// recorded here so that handles into the copied hierarchy can be pointed at the copies.
class RefRemapScope {
public:
    RefRemapScope();
    ~RefRemapScope();
    RefRemapScope(const RefRemapScope&) = delete;
    RefRemapScope& operator=(const RefRemapScope&) = delete;
    static RefRemapScope* Current();
    void Record(RefBase* ref) { refs_.push_back(ref); }
    const PoolVector<RefBase*>& Recorded() const { return refs_; }

private:
    RefRemapScope* previous_;
    PoolVector<RefBase*> refs_;
};

class RefBase {
public:
    RefBase() = default;
    RefBase(const RefBase& other) : id_(other.id_), raw_(other.raw_), base_(other.base_), slots_(other.slots_) {
        if (auto* scope = RefRemapScope::Current()) scope->Record(this);
    }
    RefBase& operator=(const RefBase& other) = default;

    ObjectId Id() const { return id_; }
    const ObjectSlots* Slots() const { return slots_; }
    // The target as a GameObject* or Component* (whichever it is), for the copy machinery.
    void* BaseTarget() const { return base_; }
    // Re-points the handle at the copy of its target; `base` is the copy as GameObject* or
    // Component*, and the typed pointer keeps its offset from it.
    void Repoint(ObjectId id, void* base) {
        raw_ = static_cast<char*>(base) + (static_cast<char*>(raw_) - static_cast<char*>(base_));
        base_ = base;
        id_ = id;
    }
    bool Alive() const { return raw_ != nullptr && slots_->Resolve(id_) != nullptr; }

protected:
    ObjectId id_{};
    void* raw_ = nullptr;   // the target as T*
    void* base_ = nullptr;  // the target as GameObject* or Component*
    const ObjectSlots* slots_ = nullptr;  // the target's engine's table; set whenever raw_ is
};

// A weak reference to a GameObject or to a component of type T.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // defined in GameObject.h
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        T* converted = other.Get();
        if (converted) {
            id_ = other.Id();
            raw_ = converted;
            base_ = other.BaseTarget();
            slots_ = other.Slots();
        }
    }

    T* Get() const { return Alive() ? static_cast<T*>(raw_) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
};
