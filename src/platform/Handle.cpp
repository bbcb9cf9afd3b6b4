/*
 * Hands out, retires and looks up the slots behind object ids, and keeps the current thread's
 * innermost copy scope.
 */
#include "platform/Handle.h"

namespace {
thread_local RefRemapScope* g_scope = nullptr;
}  // namespace

ObjectId ObjectSlots::Acquire(GameObject* object) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[index].object = object;
    return ObjectId{index, slots_[index].generation};
}

void ObjectSlots::Release(ObjectId id) {
    // A stale or repeated release is ignored, so no index enters free_ twice.
    if (id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
    slots_[id.index].object = nullptr;
    // Outdates old ids: after {5, 1} is released, slot 5 holds generation 2. A wrap skips 0, which
    // Resolve rejects.
    if (++slots_[id.index].generation == 0) slots_[id.index].generation = 1;
    free_.push_back(id.index);
}

GameObject* ObjectSlots::Resolve(ObjectId id) const {
    if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

// Scopes nest, so they must end in reverse order.
RefRemapScope::RefRemapScope() : previous_(g_scope) { g_scope = this; }
RefRemapScope::~RefRemapScope() { g_scope = previous_; }
RefRemapScope* RefRemapScope::Current() { return g_scope; }
