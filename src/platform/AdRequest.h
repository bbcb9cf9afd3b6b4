#pragma once
// One ad request: made fresh for every load, it marks the listed devices as test devices
// (they get test ads and are never counted as real traffic).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
        std::vector<std::string> devices_;
    };

    const std::vector<std::string>& TestDevices() const { return testDevices_; }

private:
    explicit AdRequest(std::vector<std::string> devices) : testDevices_(std::move(devices)) {}
    std::vector<std::string> testDevices_;
};
