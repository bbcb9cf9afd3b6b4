#include "platform/AdClient.h"

#include <algorithm>
#include <utility>

#include "platform/OutsideTap.h"
#include "platform/Time.h"

AdClient::~AdClient() = default;

void AdClient::Post(std::function<void()> notification, double notBefore) {
    // Posted during frame F: delivered after frame F + 1 at the earliest.
    if (notification) pending_.push_back(Pending{lastDelivered_ + 1, notBefore, std::move(notification)});
}

void AdClient::DeliverDue(std::int64_t frame, double realtime, OutsideTap* tap) {
    lastDelivered_ = frame;
    if (pending_.empty() && !tap) return;
    const auto isDue = [&](const Pending& p) { return p.madeAt < frame && realtime + kTimeEpsilon >= p.notBefore; };
    const auto dueCount = static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), isDue));
    // The answers come when the tap says: it may hold back the newest, or bring on the oldest
    // made before this frame.
    const std::size_t want = tap ? tap->AdsDue(dueCount) : dueCount;
    // Most frames nothing is due (a load waits out its delay): then nothing moves.
    if (dueCount == 0 && want == 0) return;
    // A notification may post again; what it queues waits for a later frame. Due ones go in
    // the order they were posted.
    std::vector<Pending>& due = due_;
    std::vector<Pending>& later = later_;
    due.clear();
    later.clear();
    for (auto& p : pending_) (isDue(p) ? due : later).push_back(std::move(p));
    if (tap) {
        while (due.size() > want) {
            later.insert(later.begin(), std::move(due.back()));
            due.pop_back();
        }
        for (std::size_t i = 0; i < later.size() && due.size() < want;) {
            if (later[i].madeAt < frame) {
                due.push_back(std::move(later[i]));
                later.erase(later.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    pending_.swap(later);
    // Out of the sorting room before the calls: a notification that posts lands in pending_.
    std::vector<Pending> calls;
    calls.swap(due);
    for (auto& p : calls) p.notify();
    calls.clear();
    due.swap(calls);  // the room goes back for the next frame
}
