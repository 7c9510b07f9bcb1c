#pragma once
// A reachability monitor: watches an address (by default the IPv4 all-zero address, that is
// the default route) and, whenever its reachability flags change, posts
// kReachabilityChangedNotification on the default centre with itself as the sender, on the
// queue it was given (the main queue by default). It reports a connection kind: unavailable,
// Wi-Fi (wired and wireless links alike) or cellular (mobile broadband links).
//
// Changes come from an rtnetlink socket subscribed to links, addresses and routes, watched by
// a thread of the monitor's own, and from the network conditioner. startNotifier() reads the
// flags once and delivers that first reading as a change.
//
// Threads: make, start and stop it on one thread; flags() and connection() on the
// notification queue (they change there, just before each notification).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkReachability.h"

namespace platform {

class NetworkReachabilityMonitor : public std::enable_shared_from_this<NetworkReachabilityMonitor> {
public:
    enum class Connection { unavailable, wifi, cellular };
    static constexpr const char* kReachabilityChangedNotification = "ReachabilityChangedNotification";

    // Nothing when `reference` is null.
    static std::shared_ptr<NetworkReachabilityMonitor> make(std::shared_ptr<NetworkReachability> reference,
                                                            DispatchQueue& notificationQueue = DispatchQueue::main());
    static std::shared_ptr<NetworkReachabilityMonitor> forDefaultRoute(
        DispatchQueue& notificationQueue = DispatchQueue::main());
    // The monitor a change notification came from, or null when its sender is not a live monitor.
    static std::shared_ptr<NetworkReachabilityMonitor> fromNotificationSender(const void* sender);

    ~NetworkReachabilityMonitor();
    NetworkReachabilityMonitor(const NetworkReachabilityMonitor&) = delete;
    NetworkReachabilityMonitor& operator=(const NetworkReachabilityMonitor&) = delete;

    // Nothing on success; otherwise why watching could not start (the socket could not be made
    // or bound). Starting twice does nothing.
    std::optional<std::string> startNotifier();
    void stopNotifier();

    // As of the latest notification (0 and unavailable before the first).
    NetworkReachabilityFlags flags() const { return flags_.load(); }
    Connection connection() const { return connectionFor(flags()); }
    static Connection connectionFor(NetworkReachabilityFlags flags);
    static const char* describe(Connection connection);

    // Private to make(): monitors live in shared handles.
    struct Token {};
    NetworkReachabilityMonitor(Token, std::shared_ptr<NetworkReachability> reference, DispatchQueue& queue);

private:
    // Reads the flags and, when they differ from the last reading (or `always`), delivers them.
    void evaluate(bool always);
    void watch(int socket, int wakeup);

    std::shared_ptr<NetworkReachability> reference_;
    DispatchQueue& queue_;
    std::atomic<NetworkReachabilityFlags> flags_{0};

    std::mutex evaluationMutex_;
    std::optional<NetworkReachabilityFlags> lastReading_;  // GUARDED_BY(evaluationMutex_)

    bool started_ = false;
    int socket_ = -1;
    int wakeup_ = -1;  // an eventfd that stops the watching thread
    std::thread watcher_;
    std::unique_ptr<ObserverToken> conditionObserver_;
};

}  // namespace platform
