#pragma once
// The engine's components by type: one list per type that somebody asked for (renderers,
// lights, particle systems, colliders, buttons, UI elements, a game's own types), each in
// creation order. A list is made by one scan the first time its type is asked for; from
// then on a component joins every list of its type when it is attached, and leaves once it
// has been destroyed. So the renderer's draw list, the trigger contacts, the pointer
// dispatch and FindObjectOfType never test every component of the scene each frame.
//
// A member stays listed until the end of the frame it was destroyed in (its memory lives
// that long): whoever walks a list skips destroyed members (isActiveAndEnabled does).
#include <deque>
#include <span>
#include <type_traits>

#include "platform/PoolAllocator.h"

class Component;

class ComponentRegistry {
public:
    struct Member {
        Component* component;
        void* typed;  // the same object as the list's type
    };

    // Components of type T (or derived from it), in creation order.
    template <class T>
    const PoolVector<Member>& Of(std::span<Component* const> all) {
        static_assert(std::is_base_of_v<Component, T>);
        return ListFor(&kKey<T>, &Cast<T>, all).members;
    }

    // A component was attached: it joins the lists of its types.
    void Added(Component& component);
    // Drops destroyed members; the engine calls this before it frees them.
    void Compact();

private:
    using CastFn = void* (*)(Component*);
    template <class T>
    static void* Cast(Component* c) {
        return dynamic_cast<T*>(c);
    }
    template <class T>
    static constexpr char kKey = 0;  // one address per type

    struct List {
        const void* key;
        CastFn cast;
        PoolVector<Member> members;
    };
    List& ListFor(const void* key, CastFn cast, std::span<Component* const> all);

    std::deque<List> lists_;  // a list never moves: one handed out stays valid
};
