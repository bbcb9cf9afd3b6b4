#pragma once
// A device's own touch ids mapped to small finger ids for the pointer code: the smallest free
// one, so ids stay small and a lifted finger's id is reused.
#include <algorithm>
#include <utility>
#include <vector>

template <class DeviceId>
class FingerSlots {
public:
    // The finger's slot; a new one when `create`, otherwise -2 for a finger never seen.
    int Slot(DeviceId id, bool create) {
        for (const auto& [device, slot] : slots_)
            if (device == id) return slot;
        if (!create) return -2;
        int slot = 0;
        while (std::any_of(slots_.begin(), slots_.end(), [slot](const auto& f) { return f.second == slot; })) ++slot;
        slots_.emplace_back(id, slot);
        return slot;
    }
    void Lift(DeviceId id) {
        std::erase_if(slots_, [id](const auto& f) { return f.first == id; });
    }

private:
    std::vector<std::pair<DeviceId, int>> slots_;
};
