// A push from the publisher's command line to a running app: registration, Orvessa's rewrite on
// the real delivery path, the banner and the delegate's callbacks, a hanging extension, and a
// service restart in between.
#include <sys/wait.h>

#include "platform/foundation/Log.h"
#include "platform/notifications/NotificationBannerView.h"
#include "tests/notifications/PushTestApp.h"

using namespace platform;
using namespace pushtests;

namespace {

// Adds the command-line sender and a shortcut to the newest presented notification.
class RemotePushDelivery : public PushFixture {
protected:
    // `velmora-push-service send`, as a publisher runs it.
    int sendCommand(const std::string& arguments) {
        auto settings = dir.path() / "service-settings.json";
        // The command reads the publisher secret from its own settings file, written fresh on each
        // call.
        std::ofstream(settings) << nlohmann::json{{"publisherSecret", kSecret}}.dump();
        std::string command = std::string(VELMORA_BINARY_DIR "/tools/push-service/velmora-push-service send") +
                              " --settings " + settings.string() + " --app " + kAppCode + " --port " +
                              std::to_string(service->port()) + " " + arguments + " > /dev/null";
        int status = std::system(command.c_str());
        // std::system gives a wait status: a normal exit yields its exit code, anything else, such
        // as a signal, yields -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Valid only after a waitForShown has succeeded, since it reads the last element.
    const PresentedNotification& lastShown() const { return RemoteNotificationCenter::shared().presented().back(); }
};

TEST_F(RemotePushDelivery, MutablePushIsRewrittenByOrvessaAndPlainPushIsShownAsSent) {
    LogCapture log;
    launchAndRegister();
    ASSERT_EQ(delegate->tokens.size(), 1u);
    EXPECT_EQ(delegate->tokens[0].size(), 32u);
    EXPECT_TRUE(log.contains("didRegisterForRemoteNotificationsWithDeviceToken"));
    // The push set-up resets the badge, so after registration it reads 0.
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);

    ASSERT_EQ(sendCommand("--title \"Lap record\" --body \"1:58.3 at Spa\" --mutable"), 0);
    ASSERT_TRUE(waitForShown(1));
    // The mutable push reaches the screen with its title rewritten and its body untouched.
    EXPECT_EQ(lastShown().title, "Lap record [modified]");
    EXPECT_EQ(lastShown().body, "1:58.3 at Spa");
    EXPECT_TRUE(lastShown().extensionFailure.empty()) << lastShown().extensionFailure;
    auto* banner = RemoteNotificationCenter::shared().banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->content().title, "Lap record [modified]");
    // The banner sits on the app's key window, the one PlainScene made.
    EXPECT_EQ(banner->window(), Application::shared().keyWindow());

    ASSERT_EQ(delegate->received.size(), 1u);
    // The delegate receives the rewritten payload, not the one the command sent, and the
    // mutable-content flag is kept.
    EXPECT_EQ(delegate->received[0]["aps"]["alert"]["title"], "Lap record [modified]");
    EXPECT_EQ(delegate->received[0]["aps"]["mutable-content"], 1);
    EXPECT_EQ(delegate->results, std::vector<BackgroundFetchResult>{BackgroundFetchResult::noData});
    // One line per delivered push here, and one again for onMessageReceived below.
    EXPECT_EQ(log.countStartingWith("didReceiveRemoteNotification"), 1u);
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("onMessageReceived:  {\"aps\":", 0) == 0 &&
                                       line.find("\"title\":\"Lap record [modified]\"") != std::string::npos;
                            }),
              1);

    // A plain push goes through the client API and is shown without change.
    ASSERT_EQ(publish("Pit stop", false).status, 200);
    ASSERT_TRUE(waitForShown(2));
    EXPECT_EQ(lastShown().title, "Pit stop");
    EXPECT_FALSE(lastShown().mutableContent);
    EXPECT_EQ(RemoteNotificationCenter::shared().banner()->content().title, "Pit stop");
    // The custom lap field from publish reaches the delegate.
    EXPECT_EQ(delegate->received.back()["lap"], 1);
    EXPECT_FALSE(log.contains("completion handler"));

    // The banner goes after its time; a tap on the next one opens the message.
    host.runFor(6);
    EXPECT_EQ(RemoteNotificationCenter::shared().banner(), nullptr);
}

TEST_F(RemotePushDelivery, ExtensionThatHangsPastTheTimeLimitGivesTheOriginal) {
    auto configuration = RemoteNotificationCenter::shared().configuration();
    configuration.appBundle = VELMORA_HANGING_APP_BUNDLE;
    // These replace the 5 s limit set in SetUp so the test waits less; together limit and grace
    // make 0.6 s.
    configuration.extensionTimeLimit = seconds(0.3);
    configuration.extensionGrace = seconds(0.3);
    RemoteNotificationCenter::shared().setConfiguration(configuration);
    launchAndRegister();

    ASSERT_EQ(publish("Lap record", true).status, 200);
    ASSERT_TRUE(waitForShown(1));
    EXPECT_EQ(lastShown().title, "Lap record");
    EXPECT_NE(lastShown().extensionFailure.find("nothing in time"), std::string::npos) << lastShown().extensionFailure;
    // 0.3 s limit + 0.3 s grace = 0.6 s: the original is shown only after both have run out.
    EXPECT_GE(lastShown().shownAt - lastShown().receivedAt, seconds(0.6));
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0]["aps"]["alert"]["title"], "Lap record");
}

TEST_F(RemotePushDelivery, ServiceRestartLosesNothingQueued) {
    launchAndRegister();
    // Kept to check that registering again after the second restart gives the same token.
    auto token = delegate->tokens.at(0);

    // While the service is down and up again, the app keeps reconnecting.
    restartService();
    ASSERT_TRUE(waitFor([] { return RemoteNotificationCenter::shared().isConnected(); }));
    ASSERT_EQ(publish("After restart", true).status, 200);
    ASSERT_TRUE(waitForShown(1));
    EXPECT_EQ(lastShown().title, "After restart [modified]");

    // A push for an app that is away is kept across a restart and comes when it is back.
    RemoteNotificationCenter::shared().unregisterForRemoteNotifications();
    // Sent while the app is unregistered; the service still accepts it with 200 and holds it.
    auto reply = publish("Kept", false);
    ASSERT_EQ(reply.status, 200) << reply.body;
    restartService();
    PushMessaging::shared().registerForPushNotifications();
    ASSERT_TRUE(waitForShown(2));
    EXPECT_EQ(lastShown().title, "Kept");
    ASSERT_EQ(delegate->tokens.size(), 2u);
    EXPECT_EQ(delegate->tokens[1], token) << "the installation keeps its device token";
    // Half a second more lets a duplicate delivery show up before the count is checked.
    host.runFor(0.5);
    EXPECT_EQ(shownCount(), 2u) << "each push comes once";
}

TEST_F(RemotePushDelivery, UnreachableServiceFailsTheRegistration) {
    LogCapture log;
    // The settings file still names the stopped service's port, so the registration 2.0 s after
    // launch cannot reach it.
    service->stop();
    launch();
    host.runFor(2.1);
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
    EXPECT_TRUE(delegate->tokens.empty());
    // Exactly one failure line is logged for the one failed registration.
    EXPECT_EQ(log.countStartingWith("didFailToRegisterForRemoteNotificationsWithError: Error Domain="), 1u);
    EXPECT_FALSE(RemoteNotificationCenter::shared().isRegisteredForRemoteNotifications());
}

}  // namespace
