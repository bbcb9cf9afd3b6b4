/*
 * Each step collects the usable colliders, tests every pair once and calls the handlers for pairs
 * that were absent in the step before. The pair list kept between steps is what tells a new
 * contact from a lasting one, so a pair that separates for one step and meets again is reported
 * again.
 */
#include "platform/TriggerWorld.h"

#include <algorithm>

#include "platform/Collider.h"
#include "platform/Engine.h"

TriggerWorld::TriggerWorld() {
    colliders_.reserve(128);
    shapes_.reserve(128);
    current_.reserve(256);
    previous_.reserve(256);
}

namespace {
void Deliver(const ObjectSlots& slots, GameObject& to, Collider& other, ObjectId toId, ObjectId otherId) {
    for (std::size_t i = 0; i < to.components().size(); ++i) {
        // A handler may destroy either object; stop delivering once one is gone.
        if (slots.Resolve(toId) == nullptr || slots.Resolve(otherId) == nullptr) return;
        to.components()[i]->OnTriggerEnter(other);
    }
}
}  // namespace

void TriggerWorld::Step(Engine& engine) {
    colliders_.clear();
    const auto& all = engine.Registered<Collider>();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto* col = static_cast<Collider*>(all[i].typed);
        if (col->HasStarted() && col->enabled && col->isActiveAndEnabled()) colliders_.push_back(col);
    }
    shapes_.clear();
    // shapes_[i] belongs to colliders_[i]; the pair loop indexes both alike.
    for (Collider* c : colliders_) shapes_.push_back(Overlap::ShapeOf(*c));
    current_.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i)
        for (std::size_t j = i + 1; j < colliders_.size(); ++j) {
            Collider* a = colliders_[i];
            Collider* b = colliders_[j];
            if (&a->gameObject() == &b->gameObject()) continue;
            if (!a->isTrigger && !b->isTrigger) continue;
            // Key equality is ordered: (a, b) differs from (b, a), so a lasting contact is
            // recognised only while its colliders keep their relative order in the registry.
            if (Overlap::Test(shapes_[i], shapes_[j])) current_.push_back(Key{a->gameObject().Id(), b->gameObject().Id(), a, b});
        }
    // Remember the pairs first: handlers may run frames of logic that destroy colliders.
    std::swap(previous_, current_);
    const ObjectSlots& slots = engine.slots();
    for (const Key& k : previous_) {
        // After the swap current_ holds the previous step's pairs, so a match here is an old
        // contact.
        if (std::find(current_.begin(), current_.end(), k) != current_.end()) continue;
        GameObject* ga = slots.Resolve(k.a);
        GameObject* gb = slots.Resolve(k.b);
        if (!ga || !gb) continue;
        Deliver(slots, *ga, *const_cast<Collider*>(k.cb), k.a, k.b);
        // The first delivery may have destroyed either object.
        if (slots.Resolve(k.a) && slots.Resolve(k.b))
            Deliver(slots, *gb, *const_cast<Collider*>(k.ca), k.b, k.a);
    }
}
