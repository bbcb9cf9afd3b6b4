#pragma once
// App services on a Linux desktop: reachability from the network interfaces, links through
// xdg-open, a fixed application identifier.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/AppServices.h"
#include "platform/PoolAllocator.h"

// One network interface as getifaddrs reports it, folded over its addresses.
struct InterfaceInfo {
    std::string name;
    bool up = false;          // IFF_UP, and IFF_RUNNING (carrier) too
    bool loopback = false;    // IFF_LOOPBACK
    bool hasAddress = false;  // an IPv4 or IPv6 address
};

// 2 when a usable interface is not mobile broadband, 1 when only mobile broadband ones
// (names starting "ww" or "ppp") are usable, 0 when none is. Usable: up, not loopback,
// with an address.
int ReachabilityFromInterfaces(std::span<const InterfaceInfo> interfaces);
// This machine's interfaces, in the order getifaddrs lists them; empty when it fails.
PoolVector<InterfaceInfo> ListNetworkInterfaces();

class DesktopAppServices : public AppServices {
public:
    explicit DesktopAppServices(std::string applicationId = std::string(kApplicationId));
    ~DesktopAppServices() override;
    DesktopAppServices(const DesktopAppServices&) = delete;
    DesktopAppServices& operator=(const DesktopAppServices&) = delete;

    int NetworkReachability() override;
    // Only http:// and https:// links without control characters; the link is one argument of
    // the opener, never seen by a shell. Does not wait for the opener to finish.
    bool OpenURL(std::string_view url) override;
    std::string ApplicationIdentifier() const override { return applicationId_; }
    // Reaps the openers that have exited (WNOHANG) and counts those that failed: a non-zero
    // exit status or a signal.
    int TakeFailedLinks() override;

    // --reachability: answer this instead of looking at the interfaces (nullopt: look again).
    // Values other than 0, 1 and 2 are refused with a warning.
    void OverrideReachability(std::optional<int> reachability);
    // The program OpenURL runs, found on PATH when it has no slash ("xdg-open").
    void SetOpenCommand(std::string program) { openCommand_ = std::move(program); }
    // Blocks until every opener started so far has exited (tests, where the opener is a script).
    void WaitForOpeners();

private:
    void ReapFinished();
    void ReportExit(int status);

    std::string applicationId_;
    std::optional<int> reachabilityOverride_;
    std::string openCommand_ = "xdg-open";
    std::vector<pid_t> openers_;  // started and not yet reaped
    int failedLinks_ = 0;         // reaped with a failure, not yet taken
};
