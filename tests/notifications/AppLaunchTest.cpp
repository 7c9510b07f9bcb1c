// The app's own launch (AppDelegate with SdkLaunchServices) on the push and attribution SDKs:
// the deferred services' order and delay, a push reaching the app delegate through the real
// set-up, and a launch with no push service to reach, which only logs.
#include <sstream>

#include "app/shell/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/tracking/TrackingManager.h"
#include "tests/notifications/PushTestApp.h"

using namespace platform;
using namespace pushtests;

namespace {

// Notes the launch's calls in order.
struct RecordingLaunchServices : velmora::LaunchServices {
    std::vector<std::string> calls;
    // Weakly, as the push SDK holds it (the app delegate holds these services).
    std::weak_ptr<PushMessagingDelegate> pushDelegate;
    void createServicesManager() override { calls.push_back("manager"); }
    void startAttribution() override { calls.push_back("attribution"); }
    void configurePushService(const std::shared_ptr<PushMessagingDelegate>& delegate) override {
        calls.push_back("push");
        pushDelegate = delegate;
    }
    void requestTrackingAuthorization() override { calls.push_back("tracking"); }
};

class AppLaunch : public PushFixture {
protected:
    void SetUp() override {
        PushFixture::SetUp();
        // The Dropbox session the launch starts gets its token endpoint from the same settings:
        // the push service, which does not know the route, so the session only logs its failure.
        auto file = dir.path() / "settings.json";
        auto settings = nlohmann::json::parse(std::ifstream(file));
        settings.update({{"appKey", "key"},
                         {"appSecret", "secret"},
                         {"authorizationCode", "code"},
                         {"fallbackRefreshToken", "refresh"},
                         {"tokenEndpoint", service->baseUrl() + "/oauth2/token"},
                         {"apiHost", service->baseUrl()},
                         {"contentHost", service->baseUrl()}});
        std::ofstream(file) << settings.dump();
        TrackingManager::applyHostOption(TrackingManager::HostOption::deny);
    }
    void launchApp(std::shared_ptr<velmora::LaunchServices> services) {
        std::ostringstream err;
        auto environment = velmora::AppEnvironment::prepare(err);
        ASSERT_TRUE(environment) << err.str();
        appDelegate = std::make_shared<velmora::AppDelegate>(*environment, std::move(services));
        AppDefinition app{"velmora", [this] { return appDelegate; }, [] { return std::make_shared<PlainScene>(); }};
        host.launch(app, Device::current());
    }
    std::shared_ptr<velmora::AppDelegate> appDelegate;
};

TEST_F(AppLaunch, DeferredServicesRunTwoSecondsAfterLaunchPushFirst) {
    auto services = std::make_shared<RecordingLaunchServices>();
    launchApp(services);
    EXPECT_EQ(services->calls, (std::vector<std::string>{"manager", "attribution"}));
    host.runFor(1.95);
    EXPECT_EQ(services->calls.size(), 2u) << "nothing deferred runs before 2.0 s";
    host.runFor(0.1);
    EXPECT_EQ(services->calls, (std::vector<std::string>{"manager", "attribution", "push", "tracking"}));
    EXPECT_EQ(services->pushDelegate.lock(), appDelegate) << "the app delegate hears of the push SDK's messages";
}

TEST_F(AppLaunch, PushReachesTheAppDelegateThroughTheSdks) {
    LogCapture log;
    launchApp(std::make_shared<velmora::SdkLaunchServices>());
    Application::shared().setIconBadgeNumber(3);
    host.runFor(2.1);
    EXPECT_EQ(PushMessaging::shared().delegate(), appDelegate);
    EXPECT_EQ(PushMessaging::shared().applicationCode(), kAppCode);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);
    ASSERT_TRUE(waitFor([&] { return RemoteNotificationCenter::shared().isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return log.contains("didRegisterForRemoteNotificationsWithDeviceToken"); }));
    EXPECT_TRUE(log.contains("Denied"));

    ASSERT_EQ(publish("Lap record", true).status, 200);
    ASSERT_TRUE(waitForShown(1));
    EXPECT_EQ(RemoteNotificationCenter::shared().presented().back().title, "Lap record [modified]");
    EXPECT_EQ(log.countStartingWith("didReceiveRemoteNotification"), 1u);
    EXPECT_EQ(log.countStartingWith("onMessageReceived:  {\"aps\""), 1u);

    // The attribution start reported the installation and its session.
    std::string events;
    ASSERT_TRUE(waitFor([&] {
        events = pushservice::PublisherClient({"127.0.0.1", service->port()}, kSecret).events(kAppToken).body;
        return events.find("\"session\"") != std::string::npos;
    })) << events;
    EXPECT_NE(events.find("\"install\""), std::string::npos) << events;
}

TEST_F(AppLaunch, WithoutAPushServiceTheLaunchLogsAndGoesOn) {
    service->stop();
    LogCapture log;
    launchApp(std::make_shared<velmora::SdkLaunchServices>());
    host.runFor(2.1);
    ASSERT_TRUE(waitFor([&] {
        return log.countStartingWith("didFailToRegisterForRemoteNotificationsWithError: ") == 1 &&
               log.contains("[Attribution]w: install not recorded");
    })) << testing::PrintToString(log.lines());
    host.runFor(5);
    EXPECT_EQ(log.countStartingWith("didFailToRegisterForRemoteNotificationsWithError: "), 1u);
    EXPECT_FALSE(RemoteNotificationCenter::shared().isConnected());
    EXPECT_NE(Application::shared().keyWindow(), nullptr) << "the app keeps running";
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);
}

}  // namespace
