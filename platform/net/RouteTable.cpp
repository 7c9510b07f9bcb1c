/*
 * Answers routing questions by talking rtnetlink to the kernel over one socket per RouteTable.
 * Each query builds a zeroed request with makeRequest, plus appendAttribute for a destination.
 * exchange then stamps the request with the next sequence number, sends it, and passes each reply
 * carrying that number to a visitor until the answer ends. defaultRoute dumps a family's routes,
 * keeps usable default unicast routes of the main table, and picks the lowest priority whose link
 * is up, asking link for each one. routeFor asks the kernel for one address's route, or defers to
 * defaultRoute for the all-zero address. link reads a link's flags, name and kind, and
 * isMobileBroadband classifies it, falling back to sysfs.
 */
#include "platform/net/RouteTable_internal.h"

#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace platform {

namespace {

// Size of each recv in exchange. A dump longer than this arrives over several recv calls, and
// exchange keeps reading them until NLMSG_DONE.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;

// One netlink request laid out as the kernel reads it: header, fixed payload, then room for
// appended rtattrs. With rtmsg, the header and payload end at byte 28 (16 + 12), exactly where
// attributes starts, so appendAttribute's NLMSG_ALIGN(nlmsg_len) offset lands inside the array.
// The largest attribute appended here, an IPv6 RTA_DST, takes 20 of its 64 bytes.
template <class Payload>
struct Request {
    nlmsghdr header;
    Payload payload;
    alignas(NLMSG_ALIGNTO) std::array<char, 64> attributes;
};

template <class Payload>
Request<Payload> makeRequest(std::uint16_t type, std::uint16_t flags) {
    Request<Payload> r;
    // Zeroing gives every payload field the caller does not set the value 0 and clears padding, so
    // the kernel sees no stray bytes.
    std::memset(&r, 0, sizeof r);
    // The length covers header and payload only, e.g. NLMSG_LENGTH(12) = 28 for rtmsg;
    // appendAttribute extends it.
    r.header.nlmsg_len = NLMSG_LENGTH(sizeof(Payload));
    r.header.nlmsg_type = type;
    r.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
    return r;
}

template <class Payload>
void appendAttribute(Request<Payload>& r, std::uint16_t type, const void* data, std::size_t size) {
    // Writes the attribute at the current aligned end of the message and then moves nlmsg_len past
    // it. For example, an IPv4 RTA_DST has rta_len RTA_LENGTH(4) = 8, taking an rtmsg request from
    // 28 to 36 bytes.
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&r) + NLMSG_ALIGN(r.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<std::uint16_t>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
    r.header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_ALIGN(r.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len));
}

bool isZeroAddress(const sockaddr* address, socklen_t length) {
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in))
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == 0;
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6))
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

// What one route message says.
struct RouteMessage {
    unsigned char family = 0;
    unsigned char type = 0;
    unsigned char destinationLength = 0;
    // Starts from the 8-bit rtm_table; an RTA_TABLE attribute, when present, replaces it with the
    // full 32-bit table id.
    std::uint32_t table = 0;
    // The RTA_PRIORITY metric, 0 when absent; defaultRoute sorts on it, lowest first.
    std::uint32_t priority = 0;
    unsigned flags = 0;  // RTNH_F_* of the route, or of its first usable nexthop
    // Set by an RTA_GATEWAY or RTA_VIA on the route itself or on the chosen nexthop.
    bool viaGateway = false;
    // Stays 0 when neither RTA_OIF nor a usable nexthop names an interface.
    int outputInterface = 0;
};

// Reads the fixed rtmsg fields, then walks the attributes within the payload length. Each
// fixed-size attribute is copied only when its payload is large enough, so a short attribute
// leaves the default in place. Callers check that nlmsg_len covers an rtmsg before calling.
RouteMessage parseRoute(const nlmsghdr* header) {
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    RouteMessage m;
    m.family = route->rtm_family;
    m.type = route->rtm_type;
    m.destinationLength = route->rtm_dst_len;
    m.table = route->rtm_table;
    m.flags = route->rtm_flags;
    int length = static_cast<int>(RTM_PAYLOAD(header));
    for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        const auto payload = RTA_PAYLOAD(a);
        switch (a->rta_type) {
        case RTA_TABLE:
            if (payload >= sizeof(std::uint32_t)) std::memcpy(&m.table, RTA_DATA(a), sizeof(std::uint32_t));
            break;
        case RTA_PRIORITY:
            if (payload >= sizeof(std::uint32_t)) std::memcpy(&m.priority, RTA_DATA(a), sizeof(std::uint32_t));
            break;
        case RTA_OIF:
            if (payload >= sizeof(int)) std::memcpy(&m.outputInterface, RTA_DATA(a), sizeof(int));
            break;
        case RTA_GATEWAY:
        case RTA_VIA: m.viaGateway = true; break;
        case RTA_MULTIPATH: {
            // The first nexthop that is neither dead nor without its link stands for the route.
            auto* hop = static_cast<const rtnexthop*>(RTA_DATA(a));
            // left counts the unread bytes of the RTA_MULTIPATH payload; RTNH_OK stops the walk
            // when a nexthop would run past it.
            int left = static_cast<int>(payload);
            bool found = false;
            while (!found && RTNH_OK(hop, left)) {
                if (!(hop->rtnh_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN))) {
                    found = true;
                    m.outputInterface = hop->rtnh_ifindex;
                    m.flags = hop->rtnh_flags;
                    // A nexthop's own attributes follow its 8-byte rtnexthop header and end at
                    // rtnh_len.
                    int inner = static_cast<int>(hop->rtnh_len) - static_cast<int>(sizeof(rtnexthop));
                    for (auto* h = RTNH_DATA(hop); RTA_OK(h, inner); h = RTA_NEXT(h, inner))
                        if (h->rta_type == RTA_GATEWAY || h->rta_type == RTA_VIA) m.viaGateway = true;
                }
                left -= static_cast<int>(RTNH_ALIGN(hop->rtnh_len));
                hop = RTNH_NEXT(hop);
            }
            // When every nexthop is dead or link-down, marking the route dead makes isUnusable
            // reject it; outputInterface keeps whatever RTA_OIF set.
            if (!found) m.flags |= RTNH_F_DEAD;
            break;
        }
        default: break;
        }
    }
    return m;
}

// Checks the flags of the route itself, or of the nexthop parseRoute picked for a multipath route.
bool isUnusable(const RouteMessage& m) { return (m.flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) != 0; }

}  // namespace

// With the receive timeout set, a recv that gets no answer fails after 2 seconds, and exchange
// reports that as false.
std::optional<RouteTable> RouteTable::open() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return std::nullopt;
    // The kernel answers at once; a lost answer must not hang a poll on the main thread.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Binding with nl_pid 0 lets the kernel assign the port id. A failed bind closes the socket
    // before returning nothing.
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return RouteTable(fd);
}

// Leaves the source with fd_ -1 so its destructor does not close the socket now owned here.
// sequence_ carries over, so the next request still gets a number above any already used.
RouteTable::RouteTable(RouteTable&& other) noexcept : fd_(other.fd_), sequence_(other.sequence_) { other.fd_ = -1; }

RouteTable::~RouteTable() {
    if (fd_ >= 0) ::close(fd_);
}

// Sends one request and hands each answering message to `visit`. False when the kernel could
// not be asked, did not answer, or answered with an error.
template <class Visit>
bool RouteTable::exchange(const void* request, std::size_t length, Visit&& visit) {
    // The sequence number is written into the caller's request before sending, so the request must
    // be writable. Each call takes the next number.
    auto* header = static_cast<nlmsghdr*>(const_cast<void*>(request));
    header->nlmsg_seq = ++sequence_;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return false;
    std::vector<char> buffer(kReceiveBufferSize);
    for (;;) {
        ssize_t received = ::recv(fd_, buffer.data(), buffer.size(), 0);
        // A signal before any data arrives retries the read. A timeout (see open), another error,
        // or a zero-length read ends the exchange with false.
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        int left = static_cast<int>(received);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != sequence_) continue;  // a late answer to an earlier request
            if (h->nlmsg_type == NLMSG_DONE) return true;
            // An ACK arrives as NLMSG_ERROR with error 0 and counts as success. A negative errno,
            // or an error message too short to hold nlmsgerr, counts as failure.
            if (h->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                return h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == 0;
            }
            visit(h);
            // A reply without NLM_F_MULTI is a single-message answer, as for routeFor and link, so
            // one visit ends the exchange. Dump parts keep the loop reading until NLMSG_DONE.
            if (!(h->nlmsg_flags & NLM_F_MULTI)) return true;
        }
    }
}

// Dumps every route of family and keeps only default unicast routes (destination length 0) of the
// main table that are neither dead nor link-down. Returns nothing only when the dump failed; with
// no qualifying route, it returns an answer of type none.
std::optional<RouteAnswer> RouteTable::defaultRoute(int family) {
    auto request = makeRequest<rtmsg>(RTM_GETROUTE, NLM_F_DUMP);
    request.payload.rtm_family = static_cast<unsigned char>(family);
    std::vector<RouteMessage> candidates;
    bool answered = exchange(&request, request.header.nlmsg_len, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return;
        RouteMessage m = parseRoute(h);
        if (m.family == family && m.type == RTN_UNICAST && m.destinationLength == 0 && m.table == RT_TABLE_MAIN &&
            !isUnusable(m))
            candidates.push_back(m);
    });
    if (!answered) return std::nullopt;
    // Orders routes lowest priority first, and stable_sort keeps the kernel's order among equal
    // metrics. Example: a default route via a wired link at metric 100 and one via a wireless link
    // at 600. The wired one is tried first; if its link lacks IFF_UP or link() returns nothing,
    // the wireless one is returned.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RouteMessage& a, const RouteMessage& b) { return a.priority < b.priority; });
    for (const RouteMessage& m : candidates) {
        // A route naming no interface (0) skips the link check and is taken as it is; every other
        // candidate costs one link() request.
        if (m.outputInterface != 0) {
            auto l = link(m.outputInterface);
            if (!l || !(l->flags & IFF_UP)) continue;
        }
        return RouteAnswer{RouteAnswer::Type::unicast, m.viaGateway, m.outputInterface};
    }
    return RouteAnswer{};
}

// Returns nothing for an address whose family or length fits neither sockaddr_in nor sockaddr_in6.
std::optional<RouteAnswer> RouteTable::routeFor(const sockaddr* address, socklen_t length) {
    if (isZeroAddress(address, length)) {
        auto v4 = defaultRoute(AF_INET);
        // For the all-zero address, an IPv4 failure is returned as it is; only an IPv4 answer of
        // type none moves on to IPv6.
        if (!v4 || v4->type != RouteAnswer::Type::none) return v4;
        return defaultRoute(AF_INET6);
    }
    auto request = makeRequest<rtmsg>(RTM_GETROUTE, 0);
    request.payload.rtm_family = static_cast<unsigned char>(address->sa_family);
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        // A full-length destination (32 bits, or 128 for IPv6) makes RTM_GETROUTE without
        // NLM_F_DUMP return the single route the kernel would use for that host.
        request.payload.rtm_dst_len = 32;
        appendAttribute(request, RTA_DST, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, sizeof(in_addr));
    } else if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        request.payload.rtm_dst_len = 128;
        appendAttribute(request, RTA_DST, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, sizeof(in6_addr));
    } else {
        return std::nullopt;
    }
    std::optional<RouteMessage> route;
    // An error answer is the kernel's "no route" (network unreachable, prohibited, blackhole).
    exchange(&request, request.header.nlmsg_len, [&](const nlmsghdr* h) {
        if (h->nlmsg_type == RTM_NEWROUTE && h->nlmsg_len >= NLMSG_LENGTH(sizeof(rtmsg))) route = parseRoute(h);
    });
    // Having no route message, for whatever reason exchange ended, gives type none rather than
    // nothing, and so does an unusable route.
    if (!route || isUnusable(*route)) return RouteAnswer{};
    // RTN_LOCAL means the address belongs to this machine, reported without a gateway. The reject
    // types give none. Every other type, RTN_UNICAST among them, is reported as unicast.
    switch (route->type) {
    case RTN_LOCAL: return RouteAnswer{RouteAnswer::Type::local, false, route->outputInterface};
    case RTN_UNREACHABLE:
    case RTN_PROHIBIT:
    case RTN_BLACKHOLE:
    case RTN_THROW: return RouteAnswer{};
    default: return RouteAnswer{RouteAnswer::Type::unicast, route->viaGateway, route->outputInterface};
    }
}

// Asks for one link by index without a dump, so at most one RTM_NEWLINK comes back. The result is
// nothing when the kernel sends none, e.g. an error for an unknown index.
std::optional<LinkAnswer> RouteTable::link(int index) {
    auto request = makeRequest<ifinfomsg>(RTM_GETLINK, 0);
    request.payload.ifi_family = AF_UNSPEC;
    request.payload.ifi_index = index;
    std::optional<LinkAnswer> answer;
    exchange(&request, request.header.nlmsg_len, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
        LinkAnswer l;
        l.flags = info->ifi_flags;
        int length = static_cast<int>(IFLA_PAYLOAD(h));
        for (auto* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == IFLA_IFNAME) {
                // strnlen, bounded by the attribute payload, stops at the name's NUL, or at the
                // payload end if there is none.
                l.name.assign(static_cast<const char*>(RTA_DATA(a)),
                              strnlen(static_cast<const char*>(RTA_DATA(a)), RTA_PAYLOAD(a)));
            } else if (a->rta_type == IFLA_LINKINFO) {
                // IFLA_LINKINFO holds nested attributes; only IFLA_INFO_KIND is read from them.
                int inner = static_cast<int>(RTA_PAYLOAD(a));
                for (auto* i = static_cast<rtattr*>(RTA_DATA(a)); RTA_OK(i, inner); i = RTA_NEXT(i, inner))
                    if (i->rta_type == IFLA_INFO_KIND)
                        l.kind.assign(static_cast<const char*>(RTA_DATA(i)),
                                      strnlen(static_cast<const char*>(RTA_DATA(i)), RTA_PAYLOAD(i)));
            }
        }
        // Passes the index from the reply, which the sysfs check compares against.
        l.mobileBroadband = isMobileBroadband(l.name, l.kind, info->ifi_index);
        answer = std::move(l);
    });
    return answer;
}

// Tries the cheap tests first: kind, then name prefix. Only after that does it read sysfs files,
// and only for a name that cannot leave /sys/class/net (no '/', and not '.' or '..').
bool RouteTable::isMobileBroadband(const std::string& name, const std::string& kind, int index) {
    if (kind == "wwan" || name.starts_with("ww")) return true;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
    // Sysfs shows the links of the network namespace it was mounted in: trust it only for the
    // link of the same index.
    const std::string folder = "/sys/class/net/" + name + "/";
    int sysfsIndex = 0;
    // A missing or unreadable ifindex, or one naming another link, ends with false before uevent
    // is opened.
    if (std::ifstream indexFile(folder + "ifindex"); !(indexFile >> sysfsIndex) || sysfsIndex != index) return false;
    std::ifstream uevent(folder + "uevent");
    // Only an exact line DEVTYPE=wwan counts; a missing uevent file yields no lines and so false.
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return true;
    return false;
}

}  // namespace platform
