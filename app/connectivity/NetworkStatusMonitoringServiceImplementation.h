#pragma once
// The connectivity monitor: polls the reachability of the default route once a second on the
// main run loop and keeps the result in modulatedNetworkAvailabilityMapping_isAccessible, which
// screens read. While the network is there each poll retries the Dropbox session's token
// request (a no-op once a client exists) and asks the catalog screen shown last (the delegate)
// to reload its content if it has none. Every poll posts "networkStatusChanged" on the default
// centre, with the accessible flag boxed as the sender (platform::boxedBoolean) and no user info.
//
// One shared instance, made on first use (which starts the timer) and kept for the process.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkReachability.h"

namespace velmora {

inline constexpr const char* kNetworkStatusChangedNotification = "networkStatusChanged";

// Adopted by the catalog screen.
class NetworkStatusMonitorerServiceDownloadDelegate {
public:
    virtual ~NetworkStatusMonitorerServiceDownloadDelegate() = default;
    // With an empty store and no load in progress, start loading the screen's category.
    virtual void reloadContentIfEmpty() = 0;
};

class NetworkStatusMonitoringServiceImplementation
    : public std::enable_shared_from_this<NetworkStatusMonitoringServiceImplementation> {
public:
    // Answers a poll: the flags of the default route, nothing when they cannot be read.
    using ReachabilityReader = std::function<std::optional<platform::NetworkReachabilityFlags>()>;

    // The shared monitor: the default route's reachability and the shared Dropbox controller.
    static NetworkStatusMonitoringServiceImplementation& shared();
    // A monitor of its own (tools, tests), polling once a second from now on.
    static std::shared_ptr<NetworkStatusMonitoringServiceImplementation> make(ReachabilityReader readReachability,
                                                                              std::function<void()> refreshAccessToken);
    ~NetworkStatusMonitoringServiceImplementation();

    std::shared_ptr<NetworkStatusMonitorerServiceDownloadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NetworkStatusMonitorerServiceDownloadDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // True until a poll finds the network missing; then the latest poll's answer.
    bool modulatedNetworkAvailabilityMapping_isAccessible() const { return isAccessible_; }
    // Cleared by each accessible poll, set (on the main queue, after the poll) by each other one.
    bool didShowAlert() const { return didShowAlert_; }

    // One poll: what the timer does each second.
    void checkNetworkAvailability();

    // Reachable and not connection-required; unreadable flags count as no network.
    static bool isAccessible(std::optional<platform::NetworkReachabilityFlags> flags);
    // The flags of a fresh reachability reference for the IPv4 address 0.0.0.0.
    static std::optional<platform::NetworkReachabilityFlags> readDefaultRouteReachability();

    struct Token {};
    NetworkStatusMonitoringServiceImplementation(Token, ReachabilityReader readReachability,
                                                 std::function<void()> refreshAccessToken);

private:
    ReachabilityReader readReachability_;
    std::function<void()> refreshAccessToken_;
    std::weak_ptr<NetworkStatusMonitorerServiceDownloadDelegate> delegate_;
    bool isAccessible_ = true;
    bool didShowAlert_ = false;
    std::shared_ptr<platform::Timer> timer_;
};

}  // namespace velmora
