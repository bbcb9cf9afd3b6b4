/*
 * Requests are queued as entries, and Step advances them: it waits out the delay, settles
 * conflicts with a running tween of the same kind, records the start value, then writes the eased
 * value to the transform. Finished, stopped or replaced entries are only marked dead, because
 * completion calls can add or stop tweens while Step is walking the list. Compact removes the
 * marked entries later, outside any step.
 */
#include "platform/TweenRunner.h"

#include <cmath>

#include "platform/Engine.h"

TweenRunner::TweenRunner() { entries_.reserve(256); }

// No conflict is settled here, so several requests of one kind can wait side by side until their
// delays end.
void TweenRunner::Add(GameObject& object, TweenKind kind, Vector3 to, const TweenOptions& options) {
    Entry e;
    e.target = Ref<GameObject>(&object);
    e.kind = kind;
    e.to = to;
    e.options = options;
    entries_.push_back(e);
}

void TweenRunner::MoveTo(GameObject& object, Vector3 worldTarget, const TweenOptions& options) {
    Add(object, TweenKind::Move, worldTarget, options);
}

void TweenRunner::MoveLocal(GameObject& object, int axis, float target, const TweenOptions& options) {
    // Indexed by axis: 0 is x, 1 is y, 2 is z. Any other axis adds no entry.
    const TweenKind kinds[] = {TweenKind::MoveLocalX, TweenKind::MoveLocalY, TweenKind::MoveLocalZ};
    if (axis < 0 || axis > 2) return;
    Vector3 to(0.0f);
    to[axis] = target;
    Add(object, kinds[axis], to, options);
}

void TweenRunner::ScaleTo(GameObject& object, Vector3 target, const TweenOptions& options) {
    Add(object, TweenKind::Scale, target, options);
}

// The entry's target value holds a turn in degrees relative to the start rotation, not a final
// orientation.
void TweenRunner::RotateBy(GameObject& object, Vector3 degrees, const TweenOptions& options) {
    Add(object, TweenKind::RotateBy, degrees, options);
}

void TweenRunner::StopAll(const GameObject& object) {
    // Marking instead of erasing keeps the indices of a running Step valid. A stopped tween makes
    // no completion call.
    for (auto& e : entries_)
        if (e.target.Get() == &object) e.dead = true;
}

std::size_t TweenRunner::Count(const GameObject& object) const {
    std::size_t n = 0;
    // Dead entries stay in the list until Compact, so they must be filtered out.
    for (const auto& e : entries_)
        if (!e.dead && e.target.Get() == &object) ++n;
    return n;
}

std::size_t TweenRunner::Count() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e.dead && e.target.Get()) ++n;
    return n;
}

// The target object is not compared; Step has already matched it.
bool TweenRunner::SameRequest(const Entry& a, const Entry& b) {
    return a.kind == b.kind && a.to == b.to && a.options.duration == b.options.duration &&
           a.options.ease == b.options.ease && a.options.delay == b.options.delay &&
           a.options.loop == b.options.loop && a.options.onComplete == b.options.onComplete;
}

void TweenRunner::Capture(Entry& e, GameObject& object) {
    Transform& t = object.transform();
    switch (e.kind) {
        case TweenKind::Move: e.from = t.position(); break;
        case TweenKind::MoveLocalX:
        case TweenKind::MoveLocalY:
        case TweenKind::MoveLocalZ: e.from = t.localPosition(); break;
        case TweenKind::Scale: e.from = t.localScale(); break;
        case TweenKind::RotateBy: e.fromRotation = t.localRotation(); break;
    }
}

// k is the eased progress: 0 gives the start value and 1 the target.
void TweenRunner::Apply(Entry& e, GameObject& object, float k) {
    Transform& t = object.transform();
    switch (e.kind) {
        case TweenKind::Move: t.SetPosition(e.from + (e.to - e.from) * k); break;
        case TweenKind::MoveLocalX:
        case TweenKind::MoveLocalY:
        case TweenKind::MoveLocalZ: {
            // Needs the three MoveLocal kinds to stay consecutive in the enum: MoveLocalZ minus
            // MoveLocalX gives axis 2.
            const int axis = static_cast<int>(e.kind) - static_cast<int>(TweenKind::MoveLocalX);
            // Starting from the current position leaves the other two axes alone, so x and y
            // tweens can run on one object together.
            Vector3 p = t.localPosition();
            p[axis] = e.from[axis] + (e.to[axis] - e.from[axis]) * k;
            t.SetLocalPosition(p);
            break;
        }
        case TweenKind::Scale: t.SetLocalScale(e.from + (e.to - e.from) * k); break;
        // The angles are scaled before the quaternion is built, so a 360 degree turn at k = 0.5 is
        // really 180. Blending between the end rotations would show no motion, as they are the
        // same orientation.
        case TweenKind::RotateBy: t.SetLocalRotation(e.fromRotation * Transform::QuatFromEuler(e.to * k)); break;
    }
}

namespace {
// An object without components counts as started.
bool ComponentsStarted(const GameObject& object) {
    for (const auto& c : object.components())
        if (!c->HasStarted()) return false;
    return true;
}
}  // namespace

void TweenRunner::Step(Engine& engine, float deltaTime) {
    (void)engine;
    // While this is above zero Compact does nothing, so a completion call cannot shift the entries
    // being walked.
    ++depth_;
    // Tweens requested by completion calls during this step begin next frame.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].dead) continue;
        GameObject* object = entries_[i].target.Get();
        if (!object) {
            entries_[i].dead = true;
            continue;
        }
        // Paused while the object is switched off; waits for its components to start.
        if (!object->activeInHierarchy() || !ComponentsStarted(*object)) continue;
        // Elapsed time includes the delay, and stands still while the object is paused.
        entries_[i].elapsed += static_cast<double>(deltaTime);
        const double delay = static_cast<double>(entries_[i].options.delay);
        // The slack lets a delay of 0.5 end at an elapsed sum of 0.4999999 instead of one frame
        // later.
        if (entries_[i].elapsed + kTimeEpsilon < delay) continue;
        if (!entries_[i].started) {
            bool dropped = false;
            for (std::size_t j = 0; j < entries_.size(); ++j) {
                if (j == i) continue;
                Entry& other = entries_[j];
                // Only tweens past their delay compete; one still waiting neither blocks this
                // tween nor is dropped by it.
                if (other.dead || !other.started || other.kind != entries_[i].kind || other.target.Get() != object)
                    continue;
                if (SameRequest(other, entries_[i])) {
                    dropped = true;
                    break;
                }
                // The replaced tween ends where it is, without its completion call.
                other.dead = true;
            }
            if (dropped) {
                entries_[i].dead = true;
                continue;
            }
            entries_[i].started = true;
            // Captured once, after any rival is dropped, so the new tween carries on from wherever
            // the old one left the object.
            Capture(entries_[i], *object);
        }
        // This reference is good only until the completion call, which may add tweens and
        // reallocate the list. That is why the callback is copied first and called last.
        Entry& e = entries_[i];
        const double duration = static_cast<double>(e.options.duration);
        const double run = e.elapsed - delay;
        // A duration of zero or less jumps straight to the end, which also keeps it out of the
        // divisions below.
        if (duration <= 0.0 || run + kTimeEpsilon >= duration) {
            TweenCallback cb = e.options.onComplete;
            if (e.options.loop == LoopType::Restart && duration > 0.0) {
                // Seamless: the time past the end carries into the next turn.
                const double over = std::fmod(run, duration);
                // With delay 1, duration 2 and elapsed 5.5, run is 4.5 and over is 0.5, so elapsed
                // becomes 1.5. Two turns ended, yet the completion call is made once.
                e.elapsed = delay + over;
                Apply(e, *object, Easing::Evaluate(e.options.ease, static_cast<float>(over / duration)));
            } else {
                Apply(e, *object, 1.0f);
                // Set before the completion call, so a tween counted there no longer includes this
                // one.
                e.dead = true;
            }
            if (!cb.Empty())
                if (Component* c = cb.target.Get()) (c->*cb.method)();
        } else {
            Apply(e, *object, Easing::Evaluate(e.options.ease, static_cast<float>(run / duration)));
        }
    }
    --depth_;
}

// Moves the live entries forward in place, keeping their order, and cuts off the tail. Entries
// whose object is gone are removed as well.
void TweenRunner::Compact() {
    if (depth_ != 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].dead || !entries_[i].target.Get()) continue;
        if (out != i) entries_[out] = entries_[i];
        ++out;
    }
    entries_.resize(out);
}

namespace Tween {
// These shorthands find the runner through the object's own engine. They only queue the request;
// the transform first changes in a later Step.
void MoveTo(GameObject& o, Vector3 target, const TweenOptions& options) {
    o.engine().tweens().MoveTo(o, target, options);
}
void MoveLocalX(GameObject& o, float target, const TweenOptions& options) {
    o.engine().tweens().MoveLocal(o, 0, target, options);
}
void MoveLocalY(GameObject& o, float target, const TweenOptions& options) {
    o.engine().tweens().MoveLocal(o, 1, target, options);
}
void MoveLocalZ(GameObject& o, float target, const TweenOptions& options) {
    o.engine().tweens().MoveLocal(o, 2, target, options);
}
void ScaleTo(GameObject& o, Vector3 target, const TweenOptions& options) {
    o.engine().tweens().ScaleTo(o, target, options);
}
void RotateBy(GameObject& o, Vector3 degrees, const TweenOptions& options) {
    o.engine().tweens().RotateBy(o, degrees, options);
}
}  // namespace Tween
