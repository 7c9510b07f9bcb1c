#pragma once
// Questions to the kernel's routing table over rtnetlink (NETLINK_ROUTE): the route an address
// would take, the default route, and the link a route leaves by. Used by NetworkReachability.
// Each RouteTable owns one request socket; one thread at a time.
#include <sys/socket.h>

#include <optional>
#include <string>

namespace platform {

struct RouteAnswer {
    enum class Type { none, unicast, local };
    Type type = Type::none;  // none: no route (unreachable, prohibited or no default route)
    bool viaGateway = false;
    int outputInterface = 0;  // 0 when the kernel names none (multipath by nexthop objects)
};

struct LinkAnswer {
    std::string name;
    std::string kind;    // IFLA_INFO_KIND ("veth", "wwan", ...); empty for hardware links
    unsigned flags = 0;  // IFF_*
    bool mobileBroadband = false;
};

class RouteTable {
public:
    // Nothing when the socket cannot be made (then the caller cannot read any flags).
    static std::optional<RouteTable> open();
    RouteTable(RouteTable&& other) noexcept;
    RouteTable& operator=(RouteTable&&) = delete;
    ~RouteTable();

    // The route `address` takes; for the all-zero address, the best default route (IPv4, else
    // IPv6) whose link is up. Nothing when the kernel could not be asked.
    std::optional<RouteAnswer> routeFor(const sockaddr* address, socklen_t length);
    std::optional<LinkAnswer> link(int index);

    // Whether a link is mobile broadband (a cellular modem): its kind is "wwan", its name starts
    // with "ww" (kernel and systemd names of such links), or the device type says so.
    static bool isMobileBroadband(const std::string& name, const std::string& kind, int index);

private:
    explicit RouteTable(int fd) : fd_(fd) {}
    template <class Visit>
    bool exchange(const void* request, std::size_t length, Visit&& visit);
    std::optional<RouteAnswer> defaultRoute(int family);

    int fd_ = -1;
    unsigned sequence_ = 0;
};

}  // namespace platform
