// The loading screen on the run loop's virtual clock, with the network switched by the
// conditioner: 31 ticks to the hand-over, the title's dots and the percentages, a pause that
// delays the hand-over by its length, no start without network at appearance, the bar mirrored
// right to left. Its UI flow runs through the velmora program (tests/servers).
#include <gtest/gtest.h>

#include "app/connectivity/NetworkAlertDisplayManager.h"
#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "app/shell/IntricateProgressLoaderViewController.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/NavigationController.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using velmora::IntricateProgressLoaderViewController;
using velmora::NetworkStatusMonitoringServiceImplementation;
using velmora::ReachabilityContollerForInternetObservering;

namespace {

class LoaderScene : public WindowSceneDelegate {
public:
    // Holds the root only until the scene connects; then the window takes it.
    explicit LoaderScene(std::shared_ptr<ViewController> root) : root_(std::move(root)) {}
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window_ = View::make<Window>(scene.shared_from_this());
        // window_ keeps the window alive for the scene's lifetime.
        window_->setRootViewController(std::move(root_));
        window_->makeKeyAndVisible();
    }

private:
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<Window> window_;
};

struct LoadingScreen : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        NetworkConditioner::setCondition(NetworkCondition::wifi);
    }
    void TearDown() override {
        // Terminating here lets the next launch start a fresh application, and the condition is
        // reset to unconditioned for later tests.
        Application::shared().terminate();
        NetworkConditioner::setCondition(NetworkCondition::unconditioned);
    }

    // Launches a window whose root is the loading screen in a navigation controller.
    void launch(const Device& device = Device::phone()) {
        Device::setCurrent(device);
        reachability = std::make_shared<ReachabilityContollerForInternetObservering>(
            NetworkReachabilityMonitor::forDefaultRoute(), velmora::NetworkAlertDisplayManager::shared());
        // The monitor reads flags through the lambda at each check, so a test sets flags before
        // launch. The second callback does nothing.
        monitor = NetworkStatusMonitoringServiceImplementation::make([this] { return flags; }, [] {});
        if (!accessibleAtLaunch) monitor->checkNetworkAvailability();
        auto screen = std::make_shared<IntricateProgressLoaderViewController>(
            [this] {
                handedOverAt = RunLoop::main().now();
                auto nextScreen = std::make_shared<ViewController>();
                next = nextScreen;
                return nextScreen;
            },
            reachability, [this]() -> NetworkStatusMonitoringServiceImplementation& { return *monitor; });
        // A weak reference, so the test can see the loading screen released once it is no longer
        // the root.
        loader = screen;
        auto navigation = std::make_shared<NavigationController>(screen);
        Application::shared().launch(std::make_shared<ApplicationDelegate>(), device,
                                     [navigation] { return std::make_shared<LoaderScene>(navigation); });
        launchedAt = RunLoop::main().now();
        // advance(0) runs the work due at launch time, so the screen has appeared before the first
        // check.
        advance(0);
    }
    static void advance(double s) { RunLoop::main().advance(seconds(s)); }
    double sinceLaunch(TimePoint t) const { return std::chrono::duration<double>(t - launchedAt).count(); }
    IntricateProgressLoaderViewController& screen() {
        auto s = loader.lock();
        if (!s) throw std::runtime_error("the loading screen is gone");
        return *s;
    }
    Window& window() { return *Application::shared().keyWindow(); }
    // True only when the next screen exists and is the window's root.
    bool handedOver() { return next.lock() && window().rootViewController() == next.lock().get(); }
    int alerts() {
        int n = 0;
        for (const auto& v : window().subviews())
            n += dynamic_cast<velmora::NoInternetConnectionErrorAlertView*>(v.get()) != nullptr;
        return n;
    }
    std::pair<std::string, std::string> shown() { return {screen().topLabel().text(), screen().procentLabel().text()}; }

    std::optional<NetworkReachabilityFlags> flags = NetworkReachabilityFlags{2};  // reachable
    bool accessibleAtLaunch = true;
    std::shared_ptr<ReachabilityContollerForInternetObservering> reachability;
    std::shared_ptr<NetworkStatusMonitoringServiceImplementation> monitor;
    std::weak_ptr<IntricateProgressLoaderViewController> loader;
    std::weak_ptr<ViewController> next;
    TimePoint launchedAt;
    std::optional<TimePoint> handedOverAt;
};

// Dots follow the tick count mod 4. The percentages fit a step of 0.0333 per tick, truncated: tick
// 5 gives 0.1665, shown as 16%, and tick 30 gives 0.999, shown as 99%.
TEST_F(LoadingScreen, CountsThirtyOneTicksThenHandsOver) {
    launch();
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"Loading", "0%"}));
    ASSERT_TRUE(screen().simulationTimer());
    const std::map<int, std::pair<std::string, std::string>> expected = {
        {1, {"Loading.", "3%"}},  {2, {"Loading..", "6%"}},   {3, {"Loading...", "9%"}}, {4, {"Loading", "13%"}},
        {5, {"Loading.", "16%"}}, {10, {"Loading..", "33%"}}, {30, {"Loading..", "99%"}}};
    // Offsetting by 0.05 s makes each check fall halfway between ticks, not on a boundary.
    advance(0.05);  // between ticks from here on
    for (int tick = 1; tick <= 30; ++tick) {
        advance(0.1);
        if (auto it = expected.find(tick); it != expected.end()) {
            EXPECT_EQ(shown(), it->second) << "tick " << tick;
        }
    }
    EXPECT_FLOAT_EQ(screen().progressBarComponent().progress(), 0.999f);
    EXPECT_FALSE(handedOver());

    // The 31st tick, at 3.1 s, hands over.
    advance(0.1);
    ASSERT_TRUE(handedOver());
    EXPECT_NEAR(sinceLaunch(*handedOverAt), 3.1, 0.001);
    // The navigation controller and the loading screen went with the old root.
    EXPECT_TRUE(loader.expired());
}

TEST_F(LoadingScreen, APauseDelaysTheHandOverByItsLength) {
    launch();
    // 0.55 s covers five ticks, which shows "Loading." and 16%.
    advance(0.55);
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"Loading.", "16%"}));

    NetworkConditioner::setCondition(NetworkCondition::offline);
    // The change takes effect on the next pass of the run loop, so the pause and one alert show up
    // after 0.01 s.
    advance(0.01);
    EXPECT_TRUE(screen().isDownloadProcessPaused());
    EXPECT_EQ(alerts(), 1);
    advance(2.0);
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"Loading.", "16%"})) << "ticks while paused do not count";
    EXPECT_EQ(alerts(), 1);

    NetworkConditioner::setCondition(NetworkCondition::wifi);
    advance(0.01);
    EXPECT_FALSE(screen().isDownloadProcessPaused());
    // 26 ticks are left, counted from the first tick after the network came back (2.6 s).
    RunLoop::main().advance(seconds(5.05) - (RunLoop::main().now() - launchedAt));
    EXPECT_FALSE(handedOver());
    advance(0.1);
    ASSERT_TRUE(handedOver());
    EXPECT_NEAR(sinceLaunch(*handedOverAt), 5.1, 0.001);
}

TEST_F(LoadingScreen, StaysIdleWithoutNetworkWhenItAppears) {
    // No flags and a check at launch leave the screen without network when it appears, so no timer
    // starts.
    flags = std::nullopt;
    accessibleAtLaunch = false;
    launch();
    EXPECT_FALSE(screen().simulationTimer());
    advance(5);
    EXPECT_FALSE(handedOver());
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"Loading", "0%"}));
}

TEST_F(LoadingScreen, MirrorsTheBarRightToLeft) {
    Device rtl = Device::tablet();
    rtl.layoutDirection = LayoutDirection::rightToLeft;
    launch(rtl);
    // Right to left, the bar is mirrored by a horizontal scale of -1; the tablet bar has a corner
    // radius of 36.
    EXPECT_EQ(screen().progressBarComponent().transform(), AffineTransform::scale(-1, 1));
    EXPECT_EQ(screen().progressBarComponent().layer().cornerRadius(), 36);
    // Terminating before the second launch gives a fresh application and loading screen on the
    // phone.
    Application::shared().terminate();
    launch(Device::phone());
    EXPECT_TRUE(screen().progressBarComponent().transform().isIdentity());
    EXPECT_EQ(screen().progressBarComponent().layer().cornerRadius(), 24);
    // On the phone the 24 corner radius is half the bar's 48 height.
    EXPECT_EQ(screen().progressBarComponent().frame().height(), 48);
}

}  // namespace
