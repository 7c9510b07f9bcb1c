#pragma once
// Network reachability: whether an address can be reached with the network as it is now, as
// the platform's flags. A reference is made for one address and its flags are read on demand,
// synchronously, from the kernel's routing table (an rtnetlink route look-up). For the
// all-zero address the question is the default route: "is there a network at all".
//
// While the network conditioner has a condition set, the flags follow it instead: offline
// reaches nothing (not even loopback), Wi-Fi and cellular reach everything.
//
// Threads: any; a reference is not shared between threads while its flags are read.
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

using NetworkReachabilityFlags = std::uint32_t;

enum NetworkReachabilityFlag : NetworkReachabilityFlags {
    kNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kNetworkReachabilityFlagsReachable = 1u << 1,
    kNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,
    kNetworkReachabilityFlagsInterventionRequired = 1u << 4,
    kNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,
    kNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
    kNetworkReachabilityFlagsIsDirect = 1u << 17,
    kNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

class NetworkReachability {
public:
    // Nothing unless `address` is an IPv4 or IPv6 socket address of at least its family's size.
    static std::shared_ptr<NetworkReachability> createWithAddress(const sockaddr* address, socklen_t length);
    // The IPv4 all-zero address (the default route).
    static std::shared_ptr<NetworkReachability> createForDefaultRoute();

    // Nothing when the routing table cannot be read.
    std::optional<NetworkReachabilityFlags> flags() const;

    explicit NetworkReachability(const sockaddr_storage& address, socklen_t length)
        : address_(address), length_(length) {}

private:
    sockaddr_storage address_;
    socklen_t length_;
};

}  // namespace platform
