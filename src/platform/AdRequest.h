#pragma once
// One ad request: made fresh for every load, it marks the listed devices as test devices
// (they get test ads and are never counted as real traffic). Its lists live in the pool:
// an ad is requested again mid-game after every show.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PoolAllocator.h"

class AdRequest {
public:
    class Builder {
    public:
        Builder& AddTestDevice(std::string_view deviceId) {
            devices_.emplace_back(deviceId);
            return *this;
        }
        AdRequest Build() const { return AdRequest(devices_); }

    private:
        PoolVector<PoolString> devices_;
    };

    const PoolVector<PoolString>& TestDevices() const { return testDevices_; }

private:
    explicit AdRequest(PoolVector<PoolString> devices) : testDevices_(std::move(devices)) {}
    PoolVector<PoolString> testDevices_;
};
