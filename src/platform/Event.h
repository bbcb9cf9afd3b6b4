#pragma once
// A multicast event: handlers are called in binding order. Handlers may bind and unbind
// (themselves or others) while the event is being raised, and may raise it again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <typeinfo>
#include <utility>

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = std::uint64_t;  // never 0 for a live binding

    Event() = default;
    // A copy takes the live bindings (same ids) and none of a raise in progress.
    Event(const Event& other) : nextId_(other.nextId_) { CopyLive(other); }
    Event& operator=(const Event& other) {
        if (this != &other) {
            UnbindAll();
            CompactIfIdle();
            nextId_ = other.nextId_;
            CopyLive(other);
        }
        return *this;
    }
    Event(Event&& other) noexcept
        : entries_(std::move(other.entries_)), nextId_(other.nextId_), live_(other.live_), dirty_(other.dirty_) {
        other.Reset();
    }
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            entries_ = std::move(other.entries_);
            nextId_ = other.nextId_;
            live_ = other.live_;
            dirty_ = other.dirty_;
            other.Reset();
        }
        return *this;
    }

    Id Bind(Handler handler) {
        if (!handler) return 0;
        Entry& entry = entries_.emplace_back();
        entry.id = nextId_++;
        entry.handler = std::move(handler);
        ++live_;
        return entry.id;
    }

    // A member binding, removable later by (object, method) as well as by id.
    template <class C>
    Id Bind(C* object, void (C::*method)(Args...)) {
        if (object == nullptr || method == nullptr) return 0;
        const Id id = Bind([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); });
        Entry& entry = entries_.back();
        entry.object = object;
        entry.type = &typeid(C);
        StoreMethod(entry, method);
        return id;
    }

    bool Unbind(Id id) {
        if (id == 0) return false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].id == id && !entries_[i].removed) {
                Remove(i);
                return true;
            }
        }
        return false;
    }

    // Removes the earliest live binding of this object and method.
    template <class C>
    bool Unbind(C* object, void (C::*method)(Args...)) {
        if (object == nullptr || method == nullptr) return false;
        Entry probe;
        StoreMethod(probe, method);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (!e.removed && e.object == object && e.type != nullptr && *e.type == typeid(C) &&
                e.methodSize == probe.methodSize && std::memcmp(e.method, probe.method, probe.methodSize) == 0) {
                Remove(i);
                return true;
            }
        }
        return false;
    }

    void UnbindAll() {
        if (raising_ == 0) {
            entries_.clear();
        } else {
            for (Entry& e : entries_) e.removed = true;
            dirty_ = true;
        }
        live_ = 0;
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
            if (!e.removed) e.handler(args...);
        }
    }

    std::size_t Count() const { return live_; }

private:
    // Enough for an Itanium member function pointer (pointer + adjustment).
    static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);

    struct Entry {
        Id id = 0;
        Handler handler;
        const void* object = nullptr;        // member bindings only
        const std::type_info* type = nullptr;
        unsigned char method[kMethodBytes] = {};
        std::size_t methodSize = 0;
        bool removed = false;
    };

    template <class C>
    static void StoreMethod(Entry& entry, void (C::*method)(Args...)) {
        static_assert(sizeof(method) <= kMethodBytes, "member function pointer larger than expected");
        std::memcpy(entry.method, &method, sizeof(method));
        entry.methodSize = sizeof(method);
    }

    void Remove(std::size_t i) {
        --live_;
        if (raising_ == 0) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // The handler may be the one running right now: drop it after the raise.
            entries_[i].removed = true;
            dirty_ = true;
        }
    }

    void CompactIfIdle() {
        if (raising_ != 0 || !dirty_) return;
        std::size_t out = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].removed) continue;
            if (out != i) entries_[out] = std::move(entries_[i]);
            ++out;
        }
        entries_.resize(out);
        dirty_ = false;
    }

    void Reset() {
        entries_.clear();
        live_ = 0;
        dirty_ = false;
    }

    void CopyLive(const Event& other) {
        for (const Entry& e : other.entries_) {
            if (e.removed) continue;
            entries_.push_back(e);
            ++live_;
        }
    }

    std::deque<Entry> entries_;
    Id nextId_ = 1;
    std::size_t live_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

using SimpleEvent = Event<>;
