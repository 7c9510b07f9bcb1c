// The app's attribution and push set-up: the push configuration's steps, the tracking answer's
// branches, the forwarding of messages, and the attribution events it leads to.
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/notifications/NotificationBannerView.h"
#include "platform/push/DataPrivacyManager.h"
#include "platform/push/InAppMessagingManager.h"
#include "platform/tracking/TrackingManager.h"
#include "tests/notifications/PushTestApp.h"

using namespace platform;
using namespace pushtests;

namespace {

class ServicesSetup : public PushFixture {
protected:
    // Polls the service's attribution events for kAppToken until at least atLeast are recorded;
    // each poll rebuilds the list, so the result is the latest full list in recording order, even
    // when the wait times out.
    std::vector<std::string> kindsRecorded(size_t atLeast) {
        std::vector<std::string> kinds;
        waitFor([&] {
            kinds.clear();
            auto reply = pushservice::PublisherClient({"127.0.0.1", service->port()}, kSecret).events(kAppToken);
            for (auto& e : nlohmann::json::parse(reply.body, nullptr, false).value("events", nlohmann::json::array()))
                kinds.push_back(e["kind"].get<std::string>());
            // The sleep spaces out the HTTP polls, since waitFor itself steps the run loop for
            // only 0.02 s.
            if (kinds.size() < atLeast) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return kinds.size() >= atLeast;
        });
        return kinds;
    }
};

TEST_F(ServicesSetup, TrackingAnswersOtherThanAuthorisedLogOneLine) {
    struct Case {
        int status;
        const char* line;
    } cases[] = {{0, "Not Determined"}, {1, "Restricted"}, {2, "Denied"}, {4, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : cases) {
        LogCapture log;
        velmora::UsabilityADPSHServicesManagrIp::shared().handleTrackingAuthorization(c.status);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.status;
    }
}

TEST_F(ServicesSetup, PushConfigurationRunsItsStepsAndResetsTheBadge) {
    launch();
    // Set before the 2.0 s mark so the reset done by the push configuration can be seen.
    Application::shared().setIconBadgeNumber(7);
    // 1.9 s is still before the delayed push configuration, so nothing of it has run.
    host.runFor(1.9);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 7) << "nothing before 2.0 s";
    EXPECT_EQ(InAppMessagingManager::shared(), nullptr);

    // Captures only the lines of the configuration step itself.
    LogCapture log;
    // 1.9 + 0.2 = 2.1 s, past the 2.0 s delay.
    host.runFor(0.2);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);
    EXPECT_EQ(PushMessaging::shared().delegate(), delegate);
    EXPECT_EQ(PushMessaging::shared().applicationCode(), kAppCode);
    ASSERT_NE(InAppMessagingManager::shared(), nullptr);
    ASSERT_NE(DataPrivacyManager::shared(), nullptr);
    EXPECT_TRUE(DataPrivacyManager::shared()->isDataDeletionAvailable());
    EXPECT_TRUE(log.contains("push: in-app message frequency capping reset"));
    ASSERT_TRUE(waitFor([&] { return !delegate->tokens.empty(); }));
    EXPECT_EQ(PushMessaging::shared().pushToken().size(), 64u);

    // The attribution start reported the install and a session; a second launch of the
    // installation only a session.
    EXPECT_EQ(kindsRecorded(2), (std::vector<std::string>{"install", "session"}));
    // SetUp removed the installReported default, so the first start reported an install; this
    // second start of the same installation finds it reported and adds only a session, three
    // events in all.
    Attribution::reset();
    velmora::startAttributionSdk();
    EXPECT_EQ(kindsRecorded(3), (std::vector<std::string>{"install", "session", "session"}));
}

TEST_F(ServicesSetup, RefusedApplicationCodeSkipsTheManagersAndFailsTheRegistration) {
    // Overwrites the file VELMORA_SETTINGS already points at, leaving out the attribution token
    // and app name and giving an application code the service refuses.
    std::ofstream(dir.path() / "settings.json")
        << nlohmann::json{{"pushServiceUrl", service->baseUrl()}, {"pushApplicationCode", "not-a-code"}}.dump();
    LogCapture log;
    launch();
    host.runFor(2.1);
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
    EXPECT_TRUE(log.contains("push: no in-app messaging manager; frequency capping not reset"));
    EXPECT_TRUE(log.contains("push: no data-privacy manager; data deletion not offered"));
    EXPECT_EQ(log.countStartingWith("didFailToRegisterForRemoteNotificationsWithError: "), 1u);
    EXPECT_TRUE(log.contains("[Attribution]e: the app token must be 12 lower-case letters and digits"));
    EXPECT_FALSE(Attribution::isLaunched());
    // The badge is reset even though the registration fails.
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);
}

TEST_F(ServicesSetup, MessagesAreLoggedWithTheirPayloadOrError) {
    launchAndRegister();
    LogCapture log;
    // An empty payload is logged as an error line, the first entry expected below.
    PushMessaging::shared().didReceivePush(NotificationUserInfo::object());
    ASSERT_EQ(publish("Opened", false).status, 200);
    ASSERT_TRUE(waitForShown(1));
    auto* banner = RemoteNotificationCenter::shared().banner();
    ASSERT_NE(banner, nullptr);
    // A began and an ended touch at the banner's middle, converted to window coordinates, open the
    // message.
    auto middle = banner->convertPointTo(banner->bounds().center(), nullptr);
    Application::shared().keyWindow()->sendTouch(Window::TouchPhase::began, middle);
    Application::shared().keyWindow()->sendTouch(Window::TouchPhase::ended, middle);

    auto lines = log.lines();
    std::vector<std::string> messages;
    for (const auto& line : lines)
        if (line.rfind("onMessage", 0) == 0) {
            auto payload = line.find("{\"aps\"");
            // Each line is cut just after {"aps", 6 characters from where the payload starts, so
            // only that prefix is compared; lines without a payload stay whole.
            messages.push_back(payload == std::string::npos ? line : line.substr(0, payload + 6));
        }
    EXPECT_EQ(messages, (std::vector<std::string>{"onMessageReceived:  error", "onMessageReceived:  {\"aps\"",
                                                  "onMessageOpened:  {\"aps\""}));
    EXPECT_EQ(RemoteNotificationCenter::shared().banner(), nullptr) << "the banner goes when it is opened";
}

TEST_F(ServicesSetup, DataDeletionForgetsTheDeviceEverywhere) {
    launchAndRegister();
    // A shown count made before the deletion, expected back at 0 afterwards.
    InAppMessagingManager::shared()->recordShown("welcome");
    // Empty until the callback runs, so a false result and no call at all can be told apart.
    std::optional<bool> deleted;
    DataPrivacyManager::shared()->deleteAllData([&](bool done) { deleted = done; });
    ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(InAppMessagingManager::shared()->shownCount("welcome"), 0);
    EXPECT_FALSE(RemoteNotificationCenter::shared().isRegisteredForRemoteNotifications());
    // The service forgot the device: a push reaches nobody.
    auto reply = publish("Gone", false);
    EXPECT_EQ(nlohmann::json::parse(reply.body)["devices"], 0) << reply.body;
}

}  // namespace
