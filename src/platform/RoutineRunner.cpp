/*
 * Runs coroutines in steps: each entry holds a suspended routine and a note of what it waits for,
 * and is resumed when that wait falls due. A co_await reaches one of the Wait functions, which
 * stamps the entry with the current frame and phase; the two resume steps compare that stamp with
 * the clock, so SetClock must come before each step. Ended entries are only marked dead and keep
 * their place until Compact, because running code holds indexes into the list, which may grow
 * under it.
 */
#include "platform/RoutineRunner.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/Log.h"
#include "platform/Time.h"

RoutineRunner::RoutineRunner() { entries_.reserve(256); }

RoutineRunner::~RoutineRunner() { StopEverything(); }

RoutineRunner::Entry* RoutineRunner::Find(std::uint64_t id) {
    for (auto& e : entries_)
        if (e.id == id && !e.dead) return &e;
    return nullptr;
}

const RoutineRunner::Entry* RoutineRunner::Find(std::uint64_t id) const {
    for (const auto& e : entries_)
        if (e.id == id && !e.dead) return &e;
    return nullptr;
}

// Returns the size of the list when no living entry has the id.
std::size_t RoutineRunner::IndexOf(std::uint64_t id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id && !entries_[i].dead) return i;
    return entries_.size();
}

// Takes over the coroutine and runs it at once. The handle is empty when the routine was not valid
// or already ended before its first wait, so callers can treat both as nothing to wait for.
RoutineHandle RoutineRunner::Start(Component* owner, Routine routine, std::string_view name) {
    if (!routine.Valid()) return {};
    Routine::Handle h = routine.Release();
    const std::uint64_t id = nextId_++;
    // Set before the first resume: the awaiters reach the runner and their own entry through the
    // promise.
    h.promise().runner = this;
    h.promise().id = id;
    Entry e;
    e.id = id;
    e.owner = owner;
    e.name.assign(name);
    e.handle = h;
    // Started from inside another routine: it starts at the time that routine stands at.
    if (const Entry* starter = Find(current_)) {
        e.clockAt = starter->clockAt;
        e.clockFrame = starter->clockFrame;
    }
    entries_.push_back(std::move(e));
    const std::size_t index = entries_.size() - 1;
    // The body runs now, up to its first wait; this is not one of the engine's resumes.
    Resume(index);
    if (Find(id) == nullptr) return {};
    return RoutineHandle{this, id};
}

// Runs one routine up to its next wait or its end, and then does the clean-up that had to be put
// off while it ran. Calls nest when a routine starts or wakes another.
void RoutineRunner::Resume(std::size_t index) {
    // Copied out first, since the list may be reallocated during the resume.
    const std::uint64_t id = entries_[index].id;
    std::coroutine_handle<> h = entries_[index].handle;
    entries_[index].running = true;
    // Cleared so that after the resume it shows whether the routine made one of the known waits.
    entries_[index].wait = Wait::None;
    const std::uint64_t outer = std::exchange(current_, id);
    ++depth_;
    h.resume();
    --depth_;
    current_ = outer;
    // entries_ may have grown while the routine ran; indices stay valid until Compact.
    Entry& e = entries_[index];
    e.running = false;
    // Must come before h is asked anything: the coroutine of a dead entry has been destroyed.
    if (e.id != id || e.dead) return;
    // A stop requested while the body ran is carried out now. If the body reached its end all the
    // same, it counts as completed.
    if (e.killPending || h.done()) {
        Finish(index, h.done());
    } else if (e.wait == Wait::None) {
        // Suspended on something that is not one of ours: treat as the next frame.
        e.wait = Wait::NextFrame;
        e.waitFrame = frame_;
        e.waitPhase = phase_;
    }
}

void RoutineRunner::Finish(std::size_t index, bool completed) {
    Entry& e = entries_[index];
    if (e.dead) return;
    // Marked first, so that ending the child below neither comes back to this entry nor wakes it
    // as a waiter.
    e.dead = true;
    // Everything needed later is copied, because ending the child or waking waiters can grow the
    // list and leave `e` dangling.
    const std::uint64_t id = e.id;
    const std::uint64_t awaited = e.wait == Wait::Routine ? e.waitingOn : 0;
    const double clockAt = e.clockAt;
    const std::int64_t clockFrame = e.clockFrame;
    std::coroutine_handle<> h = std::exchange(e.handle, {});
    e.owner = nullptr;
    // What it was waiting for is its own: it ends first, innermost frame first.
    if (awaited != 0) {
        const std::size_t child = IndexOf(awaited);
        // Only the child's owner ends it. A second routine waiting for the same child can be
        // stopped without harm to it.
        if (child < entries_.size() && entries_[child].parent == id) Kill(child);
    }
    if (h) h.destroy();
    WakeWaitersOf(id, completed, clockAt, clockFrame);
}

void RoutineRunner::Kill(std::size_t index) {
    Entry& e = entries_[index];
    if (e.dead) return;
    // A coroutine cannot be destroyed while its body is executing, so the request is noted and
    // Resume finishes it after the body suspends.
    if (e.running) {
        e.killPending = true;
        return;
    }
    Finish(index, false);
}

// Every routine that waits for `id` is freed. Say a wait was made in frame 10: if the target
// completes in the routine step of frame 12, the waiter goes on right there; if it is stopped in
// that step, the waiter is marked Done and goes on in frame 13.
void RoutineRunner::WakeWaitersOf(std::uint64_t id, bool completed, double clockAt, std::int64_t clockFrame) {
    // By index: a waiter resumed here may start routines and grow entries_.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& w = entries_[i];
        if (w.dead || w.running || w.wait != Wait::Routine || w.waitingOn != id) continue;
        // A routine that finished hands its clock on, and its waiter goes on in this very
        // step, unless the wait was made in this step (never twice in one step). A stopped
        // routine frees its waiter at the next routine step.
        const bool madeEarlier = w.waitFrame < frame_ || (w.waitFrame == frame_ && w.waitPhase < phase_);
        if (completed) {
            w.clockAt = clockAt;
            w.clockFrame = clockFrame;
        }
        if (completed && InResumeStep() && madeEarlier) {
            Resume(i);
        } else {
            w.wait = Wait::Done;
            w.waitFrame = frame_;
            w.waitPhase = phase_;
        }
    }
}

void RoutineRunner::Stop(RoutineHandle handle) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == handle.id && !entries_[i].dead) Kill(i);
}

void RoutineRunner::StopByName(const Component* owner, std::string_view name) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead && entries_[i].owner == owner && entries_[i].name == name) Kill(i);
}

// A child shares its owner with its parent, so both match here; one already ended through the
// other is skipped as dead.
void RoutineRunner::StopAll(const Component* owner) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead && entries_[i].owner == owner) Kill(i);
}

void RoutineRunner::StopEverything() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        e.dead = true;
        if (e.handle) e.handle.destroy();
        e.handle = {};
    }
    // While a routine is on the stack, Resume still has to look at its entry, so the dead entries
    // stay for Compact.
    if (depth_ == 0) entries_.clear();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    // A routine that is to be stopped as soon as it suspends already counts as ended, so nobody
    // begins to wait for it.
    return e != nullptr && !e->killPending;
}

std::size_t RoutineRunner::RunningCount() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e.dead) ++n;
    return n;
}

std::size_t RoutineRunner::RunningCount(const Component* owner) const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e.dead && !e.killPending && e.owner == owner) ++n;
    return n;
}

void RoutineRunner::SetClock(std::int64_t frame, FramePhase phase, double gameTime) {
    frame_ = frame;
    phase_ = phase;
    time_ = gameTime;
}

void RoutineRunner::ResumeRoutineStep() {
    // Entries started during this step are visited too; their waits were made in this
    // step and so are not due yet.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running) continue;
        const bool madeEarlier = e.waitFrame < frame_ ||
                                 (e.waitFrame == frame_ && e.waitPhase < FramePhase::Routines);
        bool due = false;
        switch (e.wait) {
            case Wait::NextFrame: due = e.waitFrame < frame_; break;
            case Wait::Seconds:
                // The frame test makes even a wait of zero seconds last until a later frame. The
                // epsilon keeps a rounding error in the time from costing one more frame.
                due = e.waitFrame < frame_ && time_ + kTimeEpsilon >= e.wakeAt;
                if (due) {
                    // It goes on as if woken when the time was due: the next wait starts there.
                    e.clockAt = e.wakeAt;
                    e.clockFrame = frame_;
                }
                break;
            case Wait::Done: due = madeEarlier; break;
            // End-of-frame waits belong to the other step, and a wait for a routine is released by
            // WakeWaitersOf.
            default: break;
        }
        if (due) Resume(i);
    }
}

void RoutineRunner::ResumeEndOfFrame() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running || e.wait != Wait::EndOfFrame) continue;
        // A wait made earlier in this frame is due now; one made during this step is due in the
        // next frame, so a loop of such waits runs once per frame.
        const bool madeEarlier = e.waitFrame < frame_ ||
                                 (e.waitFrame == frame_ && e.waitPhase < FramePhase::EndOfFrame);
        if (madeEarlier) Resume(i);
    }
}

// Drops dead entries and keeps the rest in order, which is also the order in which they are
// resumed. Indexes change here, so it does nothing while a routine is running.
void RoutineRunner::Compact() {
    if (depth_ != 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].dead) continue;
        if (out != i) entries_[out] = std::move(entries_[i]);
        ++out;
    }
    entries_.resize(out);
}

void RoutineRunner::MarkWait(std::uint64_t id, Wait wait) {
    if (Entry* e = Find(id)) {
        e->wait = wait;
        e->waitFrame = frame_;
        e->waitPhase = phase_;
    }
}

void RoutineRunner::WaitEndOfFrame(std::uint64_t id) { MarkWait(id, Wait::EndOfFrame); }
void RoutineRunner::WaitNextFrame(std::uint64_t id) { MarkWait(id, Wait::NextFrame); }

void RoutineRunner::WaitSeconds(std::uint64_t id, float seconds) {
    MarkWait(id, Wait::Seconds);
    if (Entry* e = Find(id)) {
        // A wait of 0.5 s due at 1.50 may wake at 1.51; the next 0.5 s then counts from 1.50 and
        // ends at 2.00. If the routine's clock was set in another frame, the present time is used.
        const double from = e->clockFrame == frame_ ? e->clockAt : time_;
        e->wakeAt = from + static_cast<double>(seconds);
    }
}

void RoutineRunner::WaitRoutine(std::uint64_t id, RoutineHandle target) {
    MarkWait(id, Wait::Routine);
    if (Entry* e = Find(id)) e->waitingOn = target.id;
    // The first routine to wait for another becomes its owner.
    if (Entry* t = Find(target.id); t != nullptr && t->parent == 0 && t->id != id) t->parent = id;
}

// The child inherits the owner, so stopping everything of that component reaches it too.
RoutineHandle RoutineRunner::StartChild(std::uint64_t parentId, Routine child) {
    Component* owner = nullptr;
    if (Entry* e = Find(parentId)) owner = e->owner;
    return Start(owner, std::move(child));
}

void RoutineRunner::Fail(std::uint64_t id, std::string_view what) {
    std::string name;
    if (Entry* e = Find(id)) name = e->name;
    Log::Error("Routine " + (name.empty() ? std::string("(unnamed)") : "'" + name + "'") +
               " stopped by an error: " + std::string(what));
}

// ---- awaitables -------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // Rethrown to learn its type. After this function returns, the coroutine goes to its final
    // suspension, so Resume sees it as done and its waiters go on as after a normal end.
    try {
        throw;
    } catch (const std::exception& e) {
        if (runner) runner->Fail(id, e.what());
    } catch (...) {
        if (runner) runner->Fail(id, "unknown error");
    }
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    // The child runs up to its first wait before the parent suspends. If it ends within that run,
    // the handle is empty, await_ready is true and the parent continues without a pause.
    RoutineHandle h = runner ? runner->StartChild(id, std::move(child)) : RoutineHandle{};
    return ChildAwaiter{RoutineAwaiter{h}};
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
    h.promise().runner->WaitEndOfFrame(h.promise().id);
}
void WaitForNextFrame::await_suspend(Routine::Handle h) const {
    h.promise().runner->WaitNextFrame(h.promise().id);
}
void WaitForSeconds::await_suspend(Routine::Handle h) const {
    h.promise().runner->WaitSeconds(h.promise().id, seconds);
}

bool RoutineHandle::IsRunning() const { return runner != nullptr && runner->IsRunning(*this); }

bool RoutineAwaiter::await_ready() const noexcept { return !target.IsRunning(); }
void RoutineAwaiter::await_suspend(Routine::Handle h) const {
    h.promise().runner->WaitRoutine(h.promise().id, target);
}
RoutineAwaiter operator co_await(RoutineHandle handle) { return RoutineAwaiter{handle}; }
