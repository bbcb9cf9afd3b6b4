/*
 * Builds a type's list on first request and keeps it current: new components are offered to each
 * list's cast, and Compact drops destroyed ones.
 */
#include "platform/ComponentRegistry.h"

#include <algorithm>

#include "platform/Component.h"

ComponentRegistry::List& ComponentRegistry::ListFor(const void* key, CastFn cast, std::span<Component* const> all) {
    for (List& list : lists_)
        if (list.key == key) return list;
    List& list = lists_.emplace_back(List{key, cast, {}});
    list.members.reserve(64);
    // The span can hold nulls left by detached objects, so those are skipped along with destroyed
    // components.
    for (Component* c : all)
        if (c && !c->destroyed_)
            if (void* typed = cast(c)) list.members.push_back(Member{c, typed});
    return list;
}

void ComponentRegistry::Added(Component& component) {
    for (List& list : lists_)
        if (void* typed = list.cast(&component)) list.members.push_back(Member{&component, typed});
}

void ComponentRegistry::Compact() {
    for (List& list : lists_)
        std::erase_if(list.members, [](const Member& m) { return m.component->destroyed_; });
}
