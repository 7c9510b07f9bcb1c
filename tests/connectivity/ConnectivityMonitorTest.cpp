// The one-second connectivity monitor on the virtual clock: what each poll concludes, retries
// and posts.
#include <gtest/gtest.h>

#include <deque>

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "platform/foundation/BoxedBoolean.h"
#include "platform/foundation/NotificationCenter.h"

using namespace velmora;
using namespace platform;

namespace {

// These are shorthands for the two flags that decide whether the network counts as accessible.
constexpr NetworkReachabilityFlags kReachable = kNetworkReachabilityFlagsReachable;
constexpr NetworkReachabilityFlags kRequired = kNetworkReachabilityFlagsConnectionRequired;

// reloadContentIfEmpty calls are counted. The polling test expects one for every accessible poll,
// alongside a token retry.
struct CountingDelegate : NetworkStatusMonitorerServiceDownloadDelegate {
    void reloadContentIfEmpty() override { ++reloads; }
    int reloads = 0;
};

struct MonitorFixture : ::testing::Test {
    void SetUp() override {
        // The virtual clock comes first, so the monitor's one-second timer only fires when a test
        // advances it.
        RunLoop::main().useVirtualClock();
        observer = NotificationCenter::defaultCenter().addObserver(
            kNetworkStatusChangedNotification, nullptr, [this](const Notification& n) {
                auto value = unboxedBoolean(n.sender);
                // Every post's sender must be a boxed Boolean and its userInfo must be empty. A
                // failed ASSERT only returns from this lambda, so that post is not recorded.
                ASSERT_TRUE(value) << "the sender is not a boxed Boolean";
                EXPECT_TRUE(n.userInfo.empty());
                posts.push_back(*value);
            });
        monitor = NetworkStatusMonitoringServiceImplementation::make(
            [this]() -> std::optional<NetworkReachabilityFlags> {
                // Readings are handed out one per poll. When the queue is empty the reading is
                // reachable, so polls before the queue is filled or after it runs out count as
                // accessible.
                if (readings.empty()) return kReachable;
                auto next = readings.front();
                readings.pop_front();
                return next;
            },
            [this] { ++tokenRetries; });
    }
    std::deque<std::optional<NetworkReachabilityFlags>> readings;
    std::vector<bool> posts;
    int tokenRetries = 0;
    std::unique_ptr<ObserverToken> observer;
    std::shared_ptr<NetworkStatusMonitoringServiceImplementation> monitor;
};

// Accessible means the reachable flag is set and connection-required is clear. An unreadable
// reading (nullopt) is never accessible, and extra flags such as WWAN do not change the result.
TEST(ConnectivityMonitorRule, AccessibleMeansReachableWithoutConnectionRequired) {
    const struct {
        std::optional<NetworkReachabilityFlags> flags;
        bool accessible;
    } cases[] = {
        {std::nullopt, false},
        {0, false},
        {kReachable, true},
        {kReachable | kRequired, false},
        {kRequired, false},
        {kReachable | kNetworkReachabilityFlagsIsWWAN, true},
        {kReachable | kNetworkReachabilityFlagsIsDirect | kNetworkReachabilityFlagsIsLocalAddress, true},
        {kNetworkReachabilityFlagsIsWWAN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkStatusMonitoringServiceImplementation::isAccessible(c.flags), c.accessible)
            << (c.flags ? std::to_string(*c.flags) : "unreadable");
}

TEST_F(MonitorFixture, PollsEverySecondPostingTheFlagAndRetryingOnlyWhileAccessible) {
    auto delegate = std::make_shared<CountingDelegate>();
    monitor->setDelegate(delegate);
    // Before the first poll the monitor already reports accessible.
    EXPECT_TRUE(monitor->modulatedNetworkAvailabilityMapping_isAccessible());
    RunLoop::main().advance(seconds(0.99));
    EXPECT_TRUE(posts.empty()) << "no poll before the first second";

    // Traced through the table: the third second reads 0, so the monitor becomes inaccessible,
    // retries stay at 2 and didShowAlert turns true. It stays true through two more failed
    // readings and clears when the sixth second reads reachable, which takes retries to 3.
    readings = {kReachable, kReachable, 0, kReachable | kRequired, std::nullopt, kReachable};
    const struct {
        bool accessible;
        int retries;  // token retries and delegate reloads so far
        bool didShowAlert;
    } seconds_[] = {
        {true, 1, false}, {true, 2, false}, {false, 2, true}, {false, 2, true}, {false, 2, true}, {true, 3, false},
    };
    std::vector<bool> expectedPosts;
    for (const auto& s : seconds_) {
        RunLoop::main().advance(seconds(1.0));
        expectedPosts.push_back(s.accessible);
        SCOPED_TRACE(expectedPosts.size());
        EXPECT_EQ(monitor->modulatedNetworkAvailabilityMapping_isAccessible(), s.accessible);
        EXPECT_EQ(tokenRetries, s.retries);
        EXPECT_EQ(delegate->reloads, s.retries);
        EXPECT_EQ(monitor->didShowAlert(), s.didShowAlert);
        EXPECT_EQ(posts, expectedPosts) << "one post per poll, changed or not";
    }
}

// Only the last delegate set is asked. Once it is released, delegate() returns null, which shows
// the monitor does not own it, and polls still retry the token.
TEST_F(MonitorFixture, DelegateIsHeldWeaklyAndTheLastOneSetIsAsked) {
    auto first = std::make_shared<CountingDelegate>();
    auto second = std::make_shared<CountingDelegate>();
    monitor->setDelegate(first);
    monitor->setDelegate(second);
    RunLoop::main().advance(seconds(1.0));
    EXPECT_EQ(first->reloads, 0);
    EXPECT_EQ(second->reloads, 1);

    second.reset();
    EXPECT_EQ(monitor->delegate(), nullptr);
    RunLoop::main().advance(seconds(1.0));
    EXPECT_EQ(tokenRetries, 2) << "the session is retried without a delegate too";
}

// After the first poll the monitor is released. The next three seconds add no post and no retry,
// which leaves one of each.
TEST_F(MonitorFixture, TimerDoesNothingOnceTheMonitorIsGone) {
    RunLoop::main().advance(seconds(1.0));
    monitor.reset();
    RunLoop::main().advance(seconds(3.0));
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(tokenRetries, 1);
}

}  // namespace
