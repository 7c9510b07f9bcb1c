// The reachability monitor and references against the kernel's real routing table, in a
// network namespace of the test's own: links come up and go down, default routes come and go.
// Making a namespace needs root (unshare); where it cannot be made the test is skipped and
// says why.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/NetworkConditioner.h"
#include "platform/net/NetworkReachabilityMonitor.h"

using namespace platform;
using Connection = NetworkReachabilityMonitor::Connection;

namespace {

bool shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// This thread (and the threads and processes it starts) in a fresh network namespace until
// the object goes; only the loopback link, down.
class NetworkNamespace {
public:
    std::optional<std::string> enter() {
        if (::geteuid() != 0) return "making a network namespace needs root";
        if (!shell("command -v ip")) return "the ip command (iproute2) is not installed";
        original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (original_ < 0) return std::string("cannot open this thread's network namespace: ") + std::strerror(errno);
        if (::unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return std::nullopt;
    }
    ~NetworkNamespace() {
        if (original_ < 0) return;
        EXPECT_EQ(::setns(original_, CLONE_NEWNET), 0) << std::strerror(errno);
        ::close(original_);
    }
    // A link that can be brought up and down: a dummy link, else an ifb link where the kernel
    // has no dummy driver.
    static bool addLink(const std::string& name) {
        return shell("ip link add " + name + " type dummy") || shell("ip link add " + name + " type ifb");
    }

private:
    int original_ = -1;
};

std::optional<NetworkReachabilityFlags> flagsFor(const char* ipv4) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, ipv4, &address.sin_addr);
    return NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&address), sizeof address)->flags();
}

const char* name(Connection c) { return NetworkReachabilityMonitor::describe(c); }

TEST(ReachabilityInANetworkNamespace, FollowsLinksAndDefaultRoutes) {
    ASSERT_EQ(NetworkConditioner::condition(), NetworkCondition::unconditioned);
    RunLoop::main();
    NetworkNamespace space;
    if (auto why = space.enter()) GTEST_SKIP() << *why;
    if (!NetworkNamespace::addLink("eth7") || !NetworkNamespace::addLink("wwan7"))
        GTEST_SKIP() << "the kernel makes neither dummy nor ifb links here";

    auto monitor = NetworkReachabilityMonitor::forDefaultRoute();
    std::optional<Connection> latest;
    auto token = NotificationCenter::defaultCenter().addObserver(
        NetworkReachabilityMonitor::kReachabilityChangedNotification, monitor.get(),
        [&](const Notification&) { latest = monitor->connection(); });
    ASSERT_EQ(monitor->startNotifier(), std::nullopt);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return latest.has_value(); }, seconds(10)));
    EXPECT_EQ(latest, Connection::unavailable) << "a new namespace has no default route";

    constexpr NetworkReachabilityFlags kReachable = kNetworkReachabilityFlagsReachable;
    const struct {
        const char* step;
        std::vector<std::string> commands;
        Connection connection;
        NetworkReachabilityFlags remote;     // flags of an address beyond the gateway
        NetworkReachabilityFlags neighbour;  // flags of an address on eth7's own network
    } steps[] = {
        {"wired link up with a default route",
         {"ip link set eth7 up", "ip addr add 10.77.0.2/24 dev eth7", "ip route add default via 10.77.0.1"},
         Connection::wifi,
         kReachable,
         kReachable | kNetworkReachabilityFlagsIsDirect},
        {"wired link down", {"ip link set eth7 down"}, Connection::unavailable, 0, 0},
        {"wired link up again",
         {"ip link set eth7 up", "ip route add default via 10.77.0.1"},
         Connection::wifi,
         kReachable,
         kReachable | kNetworkReachabilityFlagsIsDirect},
        {"default route over mobile broadband",
         {"ip link set wwan7 up", "ip addr add 10.78.0.2/24 dev wwan7", "ip route del default",
          "ip route add default via 10.78.0.1"},
         Connection::cellular,
         kReachable | kNetworkReachabilityFlagsIsWWAN,
         kReachable | kNetworkReachabilityFlagsIsDirect},
        {"modem gone",
         {"ip link del wwan7"},
         Connection::unavailable,
         0,
         kReachable | kNetworkReachabilityFlagsIsDirect},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        for (const auto& command : s.commands) ASSERT_TRUE(shell(command)) << command;
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return latest == s.connection; }, seconds(10)))
            << "expected " << name(s.connection) << ", last reported "
            << name(latest.value_or(Connection::unavailable));
        EXPECT_EQ(flagsFor("198.51.100.7"), s.remote);
        EXPECT_EQ(flagsFor("10.77.0.9"), s.neighbour);
    }
    monitor->stopNotifier();
}

}  // namespace
