#include "platform/AdClient.h"

#include <utility>

#include "platform/Time.h"

AdClient::~AdClient() = default;

void AdClient::Post(std::function<void()> notification, double notBefore) {
    // Posted during frame F: delivered after frame F + 1 at the earliest.
    if (notification) pending_.push_back(Pending{lastDelivered_ + 1, notBefore, std::move(notification)});
}

void AdClient::DeliverDue(std::int64_t frame, double realtime) {
    lastDelivered_ = frame;
    if (pending_.empty()) return;
    // A notification may post again; what it queues waits for a later frame. Due ones go in
    // the order they were posted.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (auto& p : pending_) (p.madeAt < frame && realtime + kTimeEpsilon >= p.notBefore ? due : later).push_back(std::move(p));
    pending_ = std::move(later);
    for (auto& p : due) p.notify();
}
