#pragma once
// A multicast event: handlers are called in binding order. Handlers may bind and unbind
// (themselves or others) while the event is being raised, and may raise it again.
//
// Bind returns the Subscription that keeps the handler bound: it unbinds when it ends. A
// component listens through Component::Bind instead, which keeps the subscription for it
// until it is destroyed, so no handler outlives the object it calls.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/PoolAllocator.h"
#include "platform/Subscription.h"

class Component;

namespace detail {
// One lasting copy of a member function pointer. A handler that calls a method then holds
// the object and this address, 16 bytes, which std::function keeps inside itself instead of
// on the heap; a handful of methods per class are ever bound.
template <class Method>
const Method* InternMethod(Method method) {
    static std::mutex mutex;
    static std::deque<Method> methods;  // never moves its elements
    std::lock_guard<std::mutex> lock(mutex);
    for (const Method& m : methods)
        if (m == method) return &m;
    return &methods.emplace_back(method);
}
}  // namespace detail

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // A copy takes the live bindings and none of a raise in progress; ending a subscription
    // unbinds it from the copy too.
    Event(const Event& other) { CopyLive(other); }
    Event& operator=(const Event& other) {
        if (this != &other) {
            UnbindAll();
            CompactIfIdle();
            CopyLive(other);
        }
        return *this;
    }
    Event(Event&& other) noexcept : entries_(std::move(other.entries_)) { other.entries_.clear(); }
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            entries_ = std::move(other.entries_);
            dirty_ = true;
            other.entries_.clear();
        }
        return *this;
    }

    // An empty handler binds nothing (the subscription is inactive).
    Subscription Bind(Handler handler) {
        if (!handler) return {};
        CompactIfIdle();
        auto binding = std::allocate_shared<detail::Binding>(PoolAllocator<detail::Binding>());
        Entry& entry = entries_.emplace_back();
        entry.handler = std::move(handler);
        entry.binding = binding;
        return Subscription(std::move(binding));
    }

    // A member of a plain object, which must outlive the subscription.
    template <class C>
    Subscription Bind(C* object, void (C::*method)(Args...)) {
        static_assert(!std::is_base_of_v<Component, C>,
                      "a component listens with Component::Bind, which ends the binding with it");
        if (object == nullptr || method == nullptr) return {};
        const auto* interned = detail::InternMethod(method);
        return Bind([object, interned](Args... args) { (object->**interned)(std::forward<Args>(args)...); });
    }

    // Drops every binding of this event (their subscriptions then end nothing).
    void UnbindAll() {
        for (Entry& e : entries_) e.removed = true;
        dirty_ = true;
        CompactIfIdle();
    }

    // Calls the handlers bound when the raise began, in binding order, skipping those
    // unbound before their turn. Iterates by index over stable storage (a deque never moves
    // its elements on push_back), so it allocates nothing and a handler that binds during
    // its own call keeps running on intact storage.
    void Raise(Args... args) {
        const std::size_t count = entries_.size();
        ++raising_;
        struct Leave {
            Event& event;
            ~Leave() {
                if (--event.raising_ == 0) event.CompactIfIdle();
            }
        } leave{*this};
        for (std::size_t i = 0; i < count; ++i) {
            Entry& e = entries_[i];
            if (e.Live()) {
                e.handler(args...);
            } else {
                dirty_ = true;
            }
        }
    }

    // Live bindings.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const Entry& e : entries_)
            if (e.Live()) ++n;
        return n;
    }

private:
    struct Entry {
        Handler handler;
        std::shared_ptr<detail::Binding> binding;
        bool removed = false;
        bool Live() const { return !removed && !binding->ended; }
    };

    // Drops unbound entries, never during a raise (a handler may be running from one).
    void CompactIfIdle() {
        if (raising_ != 0) return;
        bool any = dirty_;
        if (!any)
            for (const Entry& e : entries_)
                if (!e.Live()) {
                    any = true;
                    break;
                }
        if (!any) return;
        std::size_t out = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].Live()) continue;
            if (out != i) entries_[out] = std::move(entries_[i]);
            ++out;
        }
        entries_.resize(out);
        dirty_ = false;
    }

    void CopyLive(const Event& other) {
        for (const Entry& e : other.entries_)
            if (e.Live()) entries_.push_back(Entry{e.handler, e.binding, false});
    }

    PoolDeque<Entry> entries_;
    int raising_ = 0;
    bool dirty_ = false;
};

using SimpleEvent = Event<>;
