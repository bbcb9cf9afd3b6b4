#include "platform/GamesService.h"

#include <utility>

#include "platform/OutsideTap.h"

GamesService::~GamesService() = default;

void GamesService::Complete(Completion done, bool success) {
    // Requests made during frame F are answered after frame F + 1.
    if (done) pending_.push_back(Pending{lastDelivered_ + 1, std::move(done), success});
}

void GamesService::DeliverDue(std::int64_t frame, OutsideTap* tap) {
    TakeAnswers(frame, tap);
    lastDelivered_ = frame;
    if (pending_.empty()) return;
    // A completion may post again; what it queues waits for a later frame.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (auto& p : pending_) (p.madeAt < frame ? due : later).push_back(std::move(p));
    pending_ = std::move(later);
    for (auto& p : due) p.done(tap ? tap->GamesAnswer(p.success) : p.success);
}
