#pragma once
// Timed routines: C++20 coroutines run in steps by the engine, owned by a component.
//
//   Routine Blink() {
//       co_await WaitForSeconds{0.8f};
//       co_await WaitForEndOfFrame{};
//       co_await StartRoutine(Other());   // wait for another routine; Blink owns it
//   }
//
// Routines start lazily: StartRoutine runs the body at once up to its first wait.
// Write routines as member functions or free functions taking their arguments by value;
// a lambda coroutine with captures dangles once the lambda dies.
#include <coroutine>
#include <cstdint>
#include <utility>

#include "platform/SmallPool.h"

class RoutineRunner;

struct RoutineHandle {
    RoutineRunner* runner = nullptr;
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool IsRunning() const;
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ChildAwaiter;

    // Coroutine frames come from the pool: a routine started every turn costs no heap trip.
    struct promise_type : PooledObject {
        RoutineRunner* runner = nullptr;
        std::uint64_t id = 0;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // `co_await Child()` starts the child as a routine of the same owner and waits for it.
        ChildAwaiter await_transform(Routine&& child);
        template <class A>
        A&& await_transform(A&& awaitable) {
            return std::forward<A>(awaitable);
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over to the runner.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// Resumes the routine in the end-of-frame step (after drawing) of this frame, or of the
// next frame when it is already past that step.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes the routine in the routine step of the next frame.
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes the routine in the routine step of the first later frame whose game time
// (scaled) is at least `seconds` past the time the routine stands at: the time of the wait,
// or, when the routine's last wait for seconds woke late in this same frame, the time that
// wait was due (so a chain of waits keeps to the clock).
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until another routine has finished or was stopped, and owns it meanwhile: ending
// the waiter ends it. When it finishes, the waiter goes on at once, in that same step; when
// it is stopped, the waiter goes on in the next routine step.
struct RoutineAwaiter {
    RoutineHandle target;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
RoutineAwaiter operator co_await(RoutineHandle handle);

struct Routine::ChildAwaiter {
    RoutineAwaiter inner;
    bool await_ready() const noexcept { return inner.await_ready(); }
    void await_suspend(Routine::Handle h) const { inner.await_suspend(h); }
    void await_resume() const noexcept {}
};
