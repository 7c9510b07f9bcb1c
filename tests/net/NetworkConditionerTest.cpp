// The network conditioner: reachability and the HTTP loader under each condition, and the
// reachability monitor's notifications as the condition changes.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/net/NetworkReachabilityMonitor.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSessionDataTask.h"
#include "tests/net/CompletionRecorder.h"
#include "tests/net/TestHttpServer.h"

using namespace platform;

namespace {

// Parses dotted IPv4 text with inet_pton into a zeroed sockaddr_in and builds a reference from it,
// passing exactly sizeof(sockaddr_in), the only size createWithAddress accepts for this family.
std::shared_ptr<NetworkReachability> reachabilityFor(const char* ipv4) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, ipv4, &address.sin_addr);
    return NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// SetUp touches RunLoop::main() so that this test thread counts as the main thread. TearDown
// returns the conditioner to unconditioned, because the setting is shared by all tests in the
// process.
struct ConditionerFixture : ::testing::Test {
    void SetUp() override { RunLoop::main(); }
    void TearDown() override { NetworkConditioner::setCondition(NetworkCondition::unconditioned); }
};

// Only the three exact lower-case names map to a condition. The empty string, other spellings and
// cases, and even "unconditioned" give no value. The last loop checks that nameOf and
// conditionNamed round-trip.
TEST(NetworkConditionerNames, ReadTheThreeConditions) {
    EXPECT_EQ(NetworkConditioner::conditionNamed("offline"), NetworkCondition::offline);
    EXPECT_EQ(NetworkConditioner::conditionNamed("wifi"), NetworkCondition::wifi);
    EXPECT_EQ(NetworkConditioner::conditionNamed("cellular"), NetworkCondition::cellular);
    for (const char* other : {"", "Offline", "wi-fi", "unconditioned", "lte"})
        EXPECT_FALSE(NetworkConditioner::conditionNamed(other)) << other;
    for (auto c : {NetworkCondition::offline, NetworkCondition::wifi, NetworkCondition::cellular})
        EXPECT_EQ(NetworkConditioner::conditionNamed(NetworkConditioner::nameOf(c)), c);
}

TEST(NetworkConditionerEnvironment, SetsTheStartingCondition) {
    // The threadsafe style runs each EXPECT_EXIT body in a freshly started process, so the
    // conditioner there first reads the variable after setenv.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the environment anew
    EXPECT_EXIT(
        {
            ::setenv(NetworkConditioner::kEnvironmentVariable, "offline", 1);
            std::exit(NetworkConditioner::condition() == NetworkCondition::offline ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // An unknown name leaves the condition unconditioned and logs a message quoting the name; the
    // child exits 0 only when both hold.
    EXPECT_EXIT(
        {
            ::setenv(NetworkConditioner::kEnvironmentVariable, "airplane", 1);
            LogCapture capture(LogCapture::Echo::on);
            const bool unconditioned = NetworkConditioner::condition() == NetworkCondition::unconditioned;
            std::exit(unconditioned && capture.contains("unknown network \"airplane\"") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Loopback first reports the kernel's real flags. Under each condition, both the default route and
// loopback must report exactly that condition's flags, so the conditioner overrides even loopback.
TEST_F(ConditionerFixture, ReachabilityFollowsTheCondition) {
    auto defaultRoute = NetworkReachability::createForDefaultRoute();
    auto loopback = reachabilityFor("127.0.0.1");
    ASSERT_TRUE(defaultRoute && loopback);
    // The kernel's own answer for this machine's loopback.
    EXPECT_EQ(loopback->flags(), kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsLocalAddress |
                                     kNetworkReachabilityFlagsIsDirect);
    // Offline reads as no flags, wifi as reachable only, and cellular as reachable plus IsWWAN.
    const struct {
        NetworkCondition condition;
        NetworkReachabilityFlags flags;
    } cases[] = {
        {NetworkCondition::offline, 0},
        {NetworkCondition::wifi, kNetworkReachabilityFlagsReachable},
        {NetworkCondition::cellular, kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN},
    };
    for (const auto& c : cases) {
        NetworkConditioner::setCondition(c.condition);
        SCOPED_TRACE(NetworkConditioner::nameOf(c.condition));
        EXPECT_EQ(defaultRoute->flags(), c.flags);
        EXPECT_EQ(loopback->flags(), c.flags);
    }
}

// Only AF_INET or AF_INET6 with exactly the family's structure size gives a reference. One byte
// short, an IPv6 address with IPv4's size, a Unix-family address and a null address all fail.
TEST(NetworkReachabilityReference, NeedsAnInternetAddressOfItsFamilysSize) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr unix{};
    unix.sa_family = AF_UNIX;
    EXPECT_TRUE(NetworkReachability::createWithAddress(reinterpret_cast<sockaddr*>(&v4), sizeof v4));
    EXPECT_TRUE(NetworkReachability::createWithAddress(reinterpret_cast<sockaddr*>(&v6), sizeof v6));
    EXPECT_FALSE(NetworkReachability::createWithAddress(reinterpret_cast<sockaddr*>(&v4), sizeof v4 - 1));
    EXPECT_FALSE(NetworkReachability::createWithAddress(reinterpret_cast<sockaddr*>(&v6), sizeof v4));
    EXPECT_FALSE(NetworkReachability::createWithAddress(&unix, sizeof unix));
    EXPECT_FALSE(NetworkReachability::createWithAddress(nullptr, 0));
}

// Reachable alone, or with IsDirect, is wifi, and IsWWAN makes it cellular. Reachable with
// ConnectionRequired, and IsWWAN without Reachable, are unavailable.
TEST(NetworkReachabilityMonitorRule, ConnectionKindOfFlags) {
    using C = NetworkReachabilityMonitor::Connection;
    const struct {
        NetworkReachabilityFlags flags;
        C connection;
    } cases[] = {
        {0, C::unavailable},
        {kNetworkReachabilityFlagsReachable, C::wifi},
        {kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect, C::wifi},
        {kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN, C::cellular},
        {kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsConnectionRequired, C::unavailable},
        {kNetworkReachabilityFlagsIsWWAN, C::unavailable},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkReachabilityMonitor::connectionFor(c.flags), c.connection) << c.flags;
}

TEST_F(ConditionerFixture, MonitorPostsTheFirstReadingAndEachChangeOnTheMainQueue) {
    using C = NetworkReachabilityMonitor::Connection;
    // Wifi is set before the monitor starts, so the first reading must be wifi.
    NetworkConditioner::setCondition(NetworkCondition::wifi);
    auto monitor = NetworkReachabilityMonitor::forDefaultRoute();
    ASSERT_TRUE(monitor);
    std::vector<C> seen;
    // The observer accepts only this monitor as sender. It checks that it runs on the main thread
    // and maps the opaque sender back to the same monitor.
    auto token = NotificationCenter::defaultCenter().addObserver(
        NetworkReachabilityMonitor::kReachabilityChangedNotification, monitor.get(), [&](const Notification& n) {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            auto sender = NetworkReachabilityMonitor::fromNotificationSender(n.sender);
            ASSERT_EQ(sender, monitor);
            seen.push_back(sender->connection());
        });
    ASSERT_EQ(monitor->startNotifier(), std::nullopt);
    // Notifications are delivered through the main run loop, so waiting means running that loop
    // until count readings are seen or 10 s pass.
    auto waitFor = [&](std::size_t count) {
        return RunLoop::main().runUntil([&] { return seen.size() >= count; }, seconds(10));
    };
    ASSERT_TRUE(waitFor(1));
    NetworkConditioner::setCondition(NetworkCondition::offline);
    // Repeating the current condition changes no flags and posts nothing, so the expected sequence
    // below has four entries, not five.
    NetworkConditioner::setCondition(NetworkCondition::offline);  // no change, no notification
    NetworkConditioner::setCondition(NetworkCondition::cellular);
    NetworkConditioner::setCondition(NetworkCondition::wifi);
    // Switches read the flags at once on this thread: their notifications are queued already.
    RunLoop::main().runDueWork();
    EXPECT_EQ(seen, (std::vector<C>{C::wifi, C::unavailable, C::cellular, C::wifi}));

    // After stopNotifier, a further change must add nothing to the four readings seen.
    monitor->stopNotifier();
    NetworkConditioner::setCondition(NetworkCondition::offline);
    RunLoop::main().runDueWork();
    EXPECT_EQ(seen.size(), 4u) << "a stopped monitor posts nothing";

    // An unrelated pointer, and the pointer of a monitor whose shared_ptr has been reset, both map
    // to null.
    int otherSender = 0;
    EXPECT_EQ(NetworkReachabilityMonitor::fromNotificationSender(&otherSender), nullptr);
    const void* gone = monitor.get();
    monitor.reset();
    EXPECT_EQ(NetworkReachabilityMonitor::fromNotificationSender(gone), nullptr);
}

// /stall marks itself as stalled, then holds its server thread for up to 10 s until released.
// TearDown releases it before the base TearDown, so the server can stop when the members are
// destroyed.
struct OfflineLoaderFixture : ConditionerFixture {
    void SetUp() override {
        ConditionerFixture::SetUp();
        server.server().Get(
            "/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                stalled = true;
            }
            cv.notify_all();
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
            res.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
        ConditionerFixture::TearDown();
    }
    TestHttpServer server;
    URLSession session;
    std::mutex mutex;
    std::condition_variable cv;
    bool stalled = false;
    bool released = false;
};

// The test covers one request under way when the network goes offline, one sent while offline, and
// one sent after the network returns.
TEST_F(OfflineLoaderFixture, OfflineFailsEveryRequestAtOnceLoopbackIncluded) {
    CompletionRecorder underWay;
    session.dataTask(server.url("/stall"), underWay.handler())->resume();
    {
        std::unique_lock lock(mutex);
        // The test waits until the server is inside /stall, so the request is certainly under way
        // when the condition changes.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [this] { return stalled; }));
    }
    // Going offline fails the request already in progress with networkConnectionLost.
    NetworkConditioner::setCondition(NetworkCondition::offline);
    ASSERT_TRUE(underWay.waitFor(1));
    ASSERT_TRUE(underWay.first().error);
    EXPECT_EQ(underWay.first().error->code, static_cast<int>(URLErrorCode::networkConnectionLost));

    // Offline, a new request to loopback fails with -1009 and the offline description. It delivers
    // no data, and the server's request count stays unchanged.
    const int requestsBefore = server.requests();
    CompletionRecorder offline;
    session.dataTask(server.url("/hello"), offline.handler())->resume();
    ASSERT_TRUE(offline.waitFor(1));
    const auto o = offline.first();
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->domain, kURLErrorDomain);
    EXPECT_EQ(o.error->code, -1009);
    EXPECT_EQ(o.error->localizedDescription(), "The Internet connection appears to be offline.");
    EXPECT_FALSE(o.data);
    EXPECT_EQ(server.requests(), requestsBefore) << "nothing reached the server";

    // Cellular counts as reachable, so the same loopback request succeeds again.
    NetworkConditioner::setCondition(NetworkCondition::cellular);
    CompletionRecorder online;
    session.dataTask(server.url("/hello"), online.handler())->resume();
    ASSERT_TRUE(online.waitFor(1));
    EXPECT_FALSE(online.first().error);
    EXPECT_EQ(std::string(online.first().data->view()), "hello");
}

}  // namespace
