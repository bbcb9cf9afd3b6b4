#include "platform/Handle.h"

namespace {
struct Slot {
    std::uint32_t generation = 1;
    GameObject* object = nullptr;
};
// Grows only; slots are reused with a new generation.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}
std::vector<std::uint32_t>& FreeList() {
    static std::vector<std::uint32_t> free;
    return free;
}
thread_local RefRemapScope* g_scope = nullptr;
}  // namespace

namespace ObjectSlots {
ObjectId Acquire(GameObject* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back(Slot{});
    }
    slots[index].object = object;
    return ObjectId{index, slots[index].generation};
}

void Release(ObjectId id) {
    auto& slots = Slots();
    if (id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    slots[id.index].object = nullptr;
    if (++slots[id.index].generation == 0) slots[id.index].generation = 1;
    FreeList().push_back(id.index);
}

GameObject* Resolve(ObjectId id) {
    const auto& slots = Slots();
    if (id.generation == 0 || id.index >= slots.size()) return nullptr;
    const Slot& s = slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}
}  // namespace ObjectSlots

RefRemapScope::RefRemapScope() : previous_(g_scope) { g_scope = this; }
RefRemapScope::~RefRemapScope() { g_scope = previous_; }
RefRemapScope* RefRemapScope::Current() { return g_scope; }
