/*
 * Connects a component to the engine through the object that owns it: its transform, active state,
 * timed routines and event bindings. Routines are started with this component as their owner,
 * which is how stopping by name or stopping all finds them. Without an owner the routine calls
 * start and stop nothing, but transform() and engine() require one.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

// Routine factories can be shared with the copy because they take the component as an argument, so
// a copy's routine runs on the copy.
Component::Component(const Component& other) : namedRoutines_(other.namedRoutines_) {}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }

bool Component::isActiveAndEnabled() const { return owner_ && !destroyed_ && owner_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine, std::string_view name) {
    if (destroyed_ || !owner_) return {};
    return engine().routines().Start(this, std::move(routine), name);
}

RoutineHandle Component::StartRoutine(std::string_view registeredName) {
    // The first registration of a name wins. The name is passed on so that StopRoutine(name) can
    // find the running routine.
    for (auto& [name, factory] : namedRoutines_)
        if (name == registeredName) return StartRoutine(factory(*this), registeredName);
    Log::Error("Coroutine '" + std::string(registeredName) + "' couldn't be started: no such routine on " +
               (owner_ ? owner_->name() : std::string("(detached component)")));
    return {};
}

void Component::StopRoutine(std::string_view name) {
    if (owner_) engine().routines().StopByName(this, name);
}

void Component::StopRoutine(RoutineHandle handle) {
    if (owner_) engine().routines().Stop(handle);
}

void Component::Keep(Subscription subscription) {
    // Bindings whose event has gone (an ad object that was replaced) are dropped here.
    std::erase_if(subscriptions_, [](const Subscription& s) { return !s.Active(); });
    // Added after the clean-up, so a component that rebinds again and again doesn't pile up dead
    // entries.
    subscriptions_.push_back(std::move(subscription));
}

std::size_t Component::BindingCount() const {
    std::size_t n = 0;
    // Ended bindings can stay in the list until the next Keep, so its size alone would count too
    // many.
    for (const Subscription& s : subscriptions_)
        if (s.Active()) ++n;
    return n;
}

void Component::StopAllRoutines() {
    if (owner_) engine().routines().StopAll(this);
}
