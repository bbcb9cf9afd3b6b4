#pragma once
// Runs the timed routines of one engine: owns their coroutine frames, resumes them at
// their waits in start order and ends them with their owning component.
//
// A routine that waits for another owns it while it waits: ending the waiter (stopped, or
// its component destroyed) ends the awaited one too. When an awaited routine finishes, its
// waiter goes on at once, in the same step. Each routine keeps its own clock for waits in
// seconds: a wait that wakes late starts the next wait made in that frame from the time it
// was due, so a chain of waits keeps to the clock instead of drifting by a frame per link.
// A routine started from inside another takes that routine's clock.
#include <coroutine>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Routine.h"

class Component;

// Where the frame is; a wait made in one step is never resumed in that same step.
enum class FramePhase : std::uint8_t { Early = 0, Routines = 1, Draw = 2, EndOfFrame = 3, Late = 4 };

class RoutineRunner {
public:
    RoutineRunner();
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine at once up to its first wait. Returns an empty handle when it
    // finished without waiting.
    RoutineHandle Start(Component* owner, Routine routine, std::string_view name = {});
    void Stop(RoutineHandle handle);
    void StopByName(const Component* owner, std::string_view name);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;
    std::size_t RunningCount(const Component* owner) const;

    void SetClock(std::int64_t frame, FramePhase phase, double gameTime);
    // The routine step: waits for the next frame, for seconds and for other routines.
    void ResumeRoutineStep();
    // After drawing: waits for the end of the frame.
    void ResumeEndOfFrame();
    // Drops finished entries; called once per frame when nothing runs.
    void Compact();
    void StopEverything();

    // For the awaitables.
    void WaitEndOfFrame(std::uint64_t id);
    void WaitNextFrame(std::uint64_t id);
    void WaitSeconds(std::uint64_t id, float seconds);
    void WaitRoutine(std::uint64_t id, RoutineHandle target);
    RoutineHandle StartChild(std::uint64_t parentId, Routine child);
    void Fail(std::uint64_t id, std::string_view what);

private:
    enum class Wait : std::uint8_t { None, EndOfFrame, NextFrame, Seconds, Routine, Done };
    struct Entry {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        std::uint64_t parent = 0;  // the routine that waits for this one and owns it
        std::string name;
        std::coroutine_handle<> handle{};
        Wait wait = Wait::None;
        std::int64_t waitFrame = 0;
        FramePhase waitPhase = FramePhase::Early;
        double wakeAt = 0.0;
        std::uint64_t waitingOn = 0;
        // The routine's own clock: the game time it stands at, valid during clockFrame only
        // (a wait for seconds that woke late stands at the time it was due).
        double clockAt = 0.0;
        std::int64_t clockFrame = -1;
        bool running = false;      // inside its own resume
        bool killPending = false;  // stopped while running: destroyed once it suspends
        bool dead = false;
    };

    Entry* Find(std::uint64_t id);
    const Entry* Find(std::uint64_t id) const;
    std::size_t IndexOf(std::uint64_t id) const;  // entries_.size() when not live
    void Resume(std::size_t index);
    void Finish(std::size_t index, bool completed);
    void Kill(std::size_t index);
    void WakeWaitersOf(std::uint64_t id, bool completed, double clockAt, std::int64_t clockFrame);
    bool InResumeStep() const { return phase_ == FramePhase::Routines || phase_ == FramePhase::EndOfFrame; }
    void MarkWait(std::uint64_t id, Wait wait);

    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::int64_t frame_ = 0;
    FramePhase phase_ = FramePhase::Early;
    double time_ = 0.0;
    int depth_ = 0;
    std::uint64_t current_ = 0;  // the routine inside its resume, innermost
};
