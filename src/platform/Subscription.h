#pragma once
// One binding to an Event, held by whoever listens. Ending it (End, or destroying it)
// unbinds the handler from the event and from every copy of the event made since, at once,
// even during a raise. The event may go first: ending it afterwards does nothing.
//
// A component does not hold these itself: Component::Bind keeps them, and the engine ends
// them when the component is destroyed.
#include <memory>
#include <utility>

namespace detail {
// Shared by the subscription and the event's entries (one per copy of the event).
struct Binding {
    bool ended = false;
};
}  // namespace detail

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::Binding> binding) : binding_(std::move(binding)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            End();
            binding_ = std::move(other.binding_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { End(); }

    void End() {
        if (binding_) binding_->ended = true;
        binding_.reset();
    }
    // Bound to an event that still exists (the events hold the other references).
    bool Active() const { return binding_ && !binding_->ended && binding_.use_count() > 1; }

private:
    std::shared_ptr<detail::Binding> binding_;
};
