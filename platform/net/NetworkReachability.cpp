/*
 * Answers reachability for one stored address. When the network conditioner has a condition set,
 * that condition alone decides the flags; otherwise a route look-up for the address is turned into
 * flags.
 */
#include "platform/net/NetworkReachability.h"

#include <netinet/in.h>

#include <cstring>

#include "platform/net/NetworkConditioner.h"
#include "platform/net/RouteTable_internal.h"

namespace platform {

std::shared_ptr<NetworkReachability> NetworkReachability::createWithAddress(const sockaddr* address, socklen_t length) {
    if (!address) return nullptr;
    const bool valid = (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) ||
                       (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6));
    // A length longer than sockaddr_storage is rejected so the copy stays in bounds; an AF_INET
    // address with a length shorter than sockaddr_in also yields nothing.
    if (!valid || length > sizeof(sockaddr_storage)) return nullptr;
    sockaddr_storage copy{};
    // The copy means the caller's buffer need not outlive the reference.
    std::memcpy(&copy, address, length);
    return std::make_shared<NetworkReachability>(copy, length);
}

std::shared_ptr<NetworkReachability> NetworkReachability::createForDefaultRoute() {
    // Value-initialised, so only the family is set; address and port are zero.
    sockaddr_in zero{};
    zero.sin_family = AF_INET;
    return createWithAddress(reinterpret_cast<const sockaddr*>(&zero), sizeof zero);
}

std::optional<NetworkReachabilityFlags> NetworkReachability::flags() const {
    switch (NetworkConditioner::condition()) {
    case NetworkCondition::offline: return 0;
    case NetworkCondition::wifi: return kNetworkReachabilityFlagsReachable;
    case NetworkCondition::cellular: return kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN;
    case NetworkCondition::unconditioned: break;
    }
    auto table = RouteTable::open();
    if (!table) return std::nullopt;
    auto route = table->routeFor(reinterpret_cast<const sockaddr*>(&address_), length_);
    if (!route) return std::nullopt;
    // A route of type none is unreachable (0); a local one is reachable, local and direct; a
    // unicast route is reachable, direct only without a gateway, and WWAN when its output
    // interface's link is mobile broadband.
    switch (route->type) {
    case RouteAnswer::Type::none: return 0;
    case RouteAnswer::Type::local:
        return kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsLocalAddress |
               kNetworkReachabilityFlagsIsDirect;
    case RouteAnswer::Type::unicast: break;
    }
    NetworkReachabilityFlags flags = kNetworkReachabilityFlagsReachable;
    if (!route->viaGateway) flags |= kNetworkReachabilityFlagsIsDirect;
    // Interface 0 names no interface, so no link is looked up.
    if (route->outputInterface != 0)
        if (auto link = table->link(route->outputInterface); link && link->mobileBroadband)
            flags |= kNetworkReachabilityFlagsIsWWAN;
    return flags;
}

}  // namespace platform
