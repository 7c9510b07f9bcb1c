// The reachability controller over a real monitor of the default route, with the network
// switched by the conditioner: pause and resume closures, and the alert once per outage.
#include <gtest/gtest.h>

#include "app/connectivity/NetworkAlertDisplayManager.h"
#include "app/connectivity/ReachabilityContollerForInternetObservering.h"
#include "platform/foundation/Log.h"
#include "platform/net/NetworkConditioner.h"
#include "tests/connectivity/ConnectivityTestApp.h"

using namespace velmora;
using namespace platform;
using connectivity_test::alertsIn;

namespace {

// Fixture that starts on Wi-Fi and builds the controller over a monitor of the default route and
// the shared display manager. The completion closure counts pauses and the active-internet closure
// counts resumes. The controller is registered as an observer only for notifications whose sender
// is its own monitor.
struct ControllerFixture : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        NetworkConditioner::setCondition(NetworkCondition::wifi);
        window = &connectivity_test::launchOneWindowApp(Device::phone());
        controller = std::make_shared<ReachabilityContollerForInternetObservering>(
            NetworkReachabilityMonitor::forDefaultRoute(), NetworkAlertDisplayManager::shared());
        controller->setCompletion([this] { ++pauses; });
        controller->setIsActiveInternet([this] { ++resumes; });
        // As the loading screen registers it.
        NotificationCenter::defaultCenter().addObserver(
            controller, &ReachabilityContollerForInternetObservering::handleNetworkStatusChangeEventAndUpdateWithNote,
            NetworkReachabilityMonitor::kReachabilityChangedNotification, controller->networkReachability().get());
        // Lets the monitor's first reading arrive. The controller treats it as a change to
        // reachable, so every test starts with `resumes` at 1.
        settle();
    }
    // The controller is released before the app ends. The conditioner is then reset to
    // unconditioned, so the network condition set here does not carry over to later tests.
    void TearDown() override {
        controller.reset();
        Application::shared().terminate();
        NetworkConditioner::setCondition(NetworkCondition::unconditioned);
    }
    // One 10 ms virtual step is enough for a changed condition to reach the controller through the
    // notification center.
    static void settle() { RunLoop::main().advance(seconds(0.01)); }
    void switchTo(NetworkCondition condition) {
        NetworkConditioner::setCondition(condition);
        settle();
    }

    Window* window = nullptr;
    std::shared_ptr<ReachabilityContollerForInternetObservering> controller;
    int pauses = 0;
    int resumes = 0;
};

// The counts in the table are cumulative. "lost" gives pause 1 and alert 1, and readiness becomes
// false. A repeated report while offline gives pause 2 but still only one alert. Cellular gives
// resume 2 and readiness true, and Wi-Fi gives resume 3 even though the network was already
// reachable. Losing the network again gives alert 2.
TEST_F(ControllerFixture, ShowsTheAlertOncePerOutage) {
    EXPECT_EQ(resumes, 1) << "the first reading arrives as a change";
    const NetworkReachabilityMonitor& monitor = *controller->networkReachability();
    const struct {
        const char* step;
        NetworkCondition condition;
        bool repeatReport;  // the monitor reports the same state once more
        int pauses, resumes, alerts;
        bool ready;
    } steps[] = {
        {"lost", NetworkCondition::offline, false, 1, 1, 1, false},
        {"lost, reported again", NetworkCondition::offline, true, 2, 1, 1, false},
        {"back on cellular", NetworkCondition::cellular, false, 2, 2, 1, true},
        {"Wi-Fi instead", NetworkCondition::wifi, false, 2, 3, 1, true},
        {"lost again", NetworkCondition::offline, false, 3, 3, 2, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Posts the change notification directly, with the monitor as sender, without changing the
        // network condition. This is how the monitor reporting an unchanged state is simulated.
        if (s.repeatReport) {
            NotificationCenter::defaultCenter().post(NetworkReachabilityMonitor::kReachabilityChangedNotification,
                                                     &monitor);
            settle();
        } else {
            switchTo(s.condition);
        }
        EXPECT_EQ(pauses, s.pauses);
        EXPECT_EQ(resumes, s.resumes);
        EXPECT_EQ(alertsIn(*window).size(), static_cast<std::size_t>(s.alerts));
        // `ifNeedShowMesge` turns false once an outage's alert has been shown and turns true again
        // when the network is reachable. This is what limits the alert to one per outage.
        EXPECT_EQ(controller->ifNeedShowMesge(), s.ready);
    }
}

// While paused, changes reach neither closure, no alert appears and `ifNeedShowMesge` stays true.
// After unpausing, switching to Wi-Fi and then going offline produces one pause and one alert.
TEST_F(ControllerFixture, PausedControllerIgnoresChanges) {
    controller->setIsReachabilityPaused(true);
    switchTo(NetworkCondition::offline);
    switchTo(NetworkCondition::cellular);
    switchTo(NetworkCondition::offline);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(alertsIn(*window).empty());
    EXPECT_TRUE(controller->ifNeedShowMesge());

    controller->setIsReachabilityPaused(false);
    switchTo(NetworkCondition::wifi);
    switchTo(NetworkCondition::offline);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(alertsIn(*window).size(), 1u);
}

// After one real outage, two change notifications whose senders are an `int` and null must not
// count as further pauses, so the handler drops any sender that is not a monitor.
TEST_F(ControllerFixture, IgnoresNotificationsWhoseSenderIsNoMonitor) {
    switchTo(NetworkCondition::offline);
    ASSERT_EQ(pauses, 1);
    int notAMonitor = 0;
    controller->handleNetworkStatusChangeEventAndUpdateWithNote(
        Notification{NetworkReachabilityMonitor::kReachabilityChangedNotification, &notAMonitor, {}});
    controller->handleNetworkStatusChangeEventAndUpdateWithNote(
        Notification{NetworkReachabilityMonitor::kReachabilityChangedNotification, nullptr, {}});
    EXPECT_EQ(pauses, 1);
}

// A controller built without a monitor logs exactly one line and does not throw.
TEST(ReachabilityController, LogsWhenTheMonitorCannotStart) {
    LogCapture capture;
    ReachabilityContollerForInternetObservering controller(nullptr, NetworkAlertDisplayManager::shared());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Could not start reachability notifier"});
}

// With no key window, asking for the alert adds nothing, even after the run loop advances. Once
// the window is made key, the alert is still absent until the run loop advances, and after layout
// it fills the window. The app is terminated here because this test has no fixture.
TEST(NetworkAlertDisplay, ShowsNothingWithoutAKeyWindow) {
    RunLoop::main().useVirtualClock();
    Window& window = connectivity_test::launchOneWindowApp(Device::phone());
    Application::shared().setKeyWindow(nullptr);
    NetworkAlertDisplayManager::shared().showNoInternetAlert();
    RunLoop::main().advance(seconds(0.01));
    EXPECT_TRUE(alertsIn(window).empty());

    window.makeKeyAndVisible();
    NetworkAlertDisplayManager::shared().showNoInternetAlert();
    EXPECT_TRUE(alertsIn(window).empty()) << "the alert comes later, on the main queue";
    RunLoop::main().advance(seconds(0.01));
    ASSERT_EQ(alertsIn(window).size(), 1u);
    window.layoutIfNeeded();
    EXPECT_EQ(alertsIn(window)[0]->frame(), window.bounds());
    Application::shared().terminate();
}

}  // namespace
