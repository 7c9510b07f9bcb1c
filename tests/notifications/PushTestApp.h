// A small app for the push tests: an application delegate that starts the attribution SDK at
// launch, configures the push SDK and asks for tracking 2.0 s later (as the app's launch
// does), forwards the platform's callbacks like the app and notes them; a scene with a plain
// screen; a push service of the test's own on 127.0.0.1 with a settings file that points the
// SDKs at it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/RemoteNotificationForwarding.h"
#include "app/shell/UsabilityADPSHServicesManagrIp.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/notifications/RemoteNotificationCenter.h"
#include "platform/push/Attribution.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/push-service/PublisherClient.h"
#include "tools/push-service/PushService.h"

namespace pushtests {

// The publisher secret, given to each PushService the fixture starts and to every PublisherClient
// and send command, so the tests' requests match the service's setting.
inline constexpr const char* kSecret = "test-publisher-secret-0123456789";
// Push application code: written into the app's settings file and named in each publish, so pushes
// are addressed to the app under test.
inline constexpr const char* kAppCode = "7E21A-04C9F";
// Attribution app token, 12 lower-case letters and digits, the form the attribution SDK's error
// line in the refused-code test asks for; events are read back from the service under this token.
inline constexpr const char* kAppToken = "v3lm0ratest1";

// Records each registration and delivery callback in the vectors below, then hands it on to
// RemoteNotificationForwarding so the app's own handling still runs; tests read the vectors after
// a waitFor.
class TestAppDelegate : public platform::ApplicationDelegate,
                        public velmora::RemoteNotificationForwarding,
                        public std::enable_shared_from_this<TestAppDelegate> {
public:
    bool didFinishLaunching(platform::Application&) override {
        velmora::startAttributionSdk();
        // shared_from_this needs the delegate to be owned by a shared_ptr, which launch and
        // runFlow both ensure with make_shared; the weak pointer keeps the delayed block from
        // holding a delegate that TearDown or a later launch has let go.
        std::weak_ptr<TestAppDelegate> weak = shared_from_this();
        platform::RunLoop::main().postAfter(platform::seconds(2.0), [weak] {
            if (auto self = weak.lock()) velmora::UsabilityADPSHServicesManagrIp::shared().configurePushService(self);
        });
        // Tracking is asked for only when the test sets requestsTracking before launch; both
        // delayed blocks fall due at the same 2.0 s.
        if (requestsTracking)
            platform::RunLoop::main().postAfter(platform::seconds(2.0),
                                                [] { velmora::requestTrackingAuthorization(); });
        return true;
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                          const platform::Data& token) override {
        tokens.push_back(token);
        RemoteNotificationForwarding::didRegisterForRemoteNotificationsWithDeviceToken(app, token);
    }
    void didFailToRegisterForRemoteNotificationsWithError(platform::Application& app,
                                                          const platform::Error& error) override {
        failures.push_back(error);
        RemoteNotificationForwarding::didFailToRegisterForRemoteNotificationsWithError(app, error);
    }
    void didReceiveRemoteNotification(platform::Application& app, const platform::NotificationUserInfo& userInfo,
                                      std::function<void(platform::BackgroundFetchResult)> completion) override {
        received.push_back(userInfo);
        // The completion is wrapped so the fetch result is noted in results before the platform's
        // own completion receives it.
        RemoteNotificationForwarding::didReceiveRemoteNotification(
            app, userInfo, [this, completion](platform::BackgroundFetchResult result) {
                results.push_back(result);
                completion(result);
            });
    }

    // Read in didFinishLaunching, so it has to be set before the app launches.
    bool requestsTracking = false;
    std::vector<platform::Data> tokens;
    std::vector<platform::Error> failures;
    std::vector<platform::NotificationUserInfo> received;
    std::vector<platform::BackgroundFetchResult> results;
};

// Gives the app a key window holding an empty view controller; the delivery test compares the
// banner's window with this key window.
struct PlainScene : platform::WindowSceneDelegate {
    // Held here so the window outlives sceneWillConnectTo.
    std::shared_ptr<platform::Window> window;
    void sceneWillConnectTo(platform::WindowScene& scene, const platform::SceneSession&) override {
        window = platform::View::make<platform::Window>(scene.shared_from_this());
        auto screen = std::make_shared<platform::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
};

// The service, the settings file, the platform's state folder and the app.
class PushFixture : public ::testing::Test {
protected:
    // Order matters: the data folder is set before anything reads it, the service starts before
    // writeAppSettings because the settings need its base URL, and the center is configured before
    // any test launches the app.
    void SetUp() override {
        ::setenv("VELMORA_DATA_DIR", (dir.path() / "data").c_str(), 1);
        ::setenv("VELMORA_APP_BUNDLE", VELMORA_TEST_APP_BUNDLE, 1);
        // The app's own defaults outlive a test: a new installation has reported no install yet.
        platform::UserDefaults::standard().removeObject("attribution.installReported");
        // Started on port 0; restartService later passes back service->port(), so the URL written
        // into the settings file stays right across restarts.
        startService(0);
        writeAppSettings();
        platform::RemoteNotificationCenter::Configuration configuration;
        configuration.appBundle = VELMORA_BINARY_DIR "/Velmora.app";
        configuration.extensionTimeLimit = platform::seconds(5);
        configuration.initialRetry = platform::seconds(0.05);
        configuration.maximumRetry = platform::seconds(0.2);
        platform::RemoteNotificationCenter::shared().setConfiguration(configuration);
    }
    void TearDown() override {
        // The application, the center, push messaging and attribution are shared by every test in
        // the process, so each is terminated or reset here for the next test.
        platform::Application::shared().terminate();
        platform::RemoteNotificationCenter::shared().reset();
        platform::PushMessaging::shared().reset();
        platform::Attribution::reset();
        // service is null only when SetUp stopped before startService.
        if (service) service->stop();
        ::unsetenv("VELMORA_SETTINGS");
        ::unsetenv("VELMORA_APP_BUNDLE");
        ::unsetenv("VELMORA_DATA_DIR");
    }

    void startService(int port) {
        pushservice::PushSettings settings;
        settings.publisherSecret = kSecret;
        settings.keepAliveSeconds = 1;
        service = std::make_unique<pushservice::PushService>(dir.path() / "service", settings);
        std::string error;
        ASSERT_TRUE(service->start("127.0.0.1", port, &error)) << error;
    }
    // The old service is stopped and destroyed before the new one starts on the same port, since
    // both cannot listen on it at once.
    void restartService() {
        int port = service->port();
        service->stop();
        service.reset();
        startService(port);
    }
    void writeAppSettings() {
        auto file = dir.path() / "settings.json";
        // The settings file gives the service's URL for both push and attribution plus the two
        // identifiers; VELMORA_SETTINGS points the app at it.
        std::ofstream(file) << nlohmann::json{
            {"pushServiceUrl", service->baseUrl()},
            {"attributionServiceUrl", service->baseUrl()},
            {"attributionAppToken", kAppToken},
            {"pushApplicationCode", kAppCode},
            {"pushApplicationName",
             "Velmora"}}.dump();
        ::setenv("VELMORA_SETTINGS", file.c_str(), 1);
    }

    // A new delegate for each launch, returned by the app definition's factory, so the test holds
    // the very object the platform calls.
    void launch() {
        delegate = std::make_shared<TestAppDelegate>();
        delegate->requestsTracking = requestsTracking;
        platform::AppDefinition app{"push-test", [this] { return delegate; },
                                    [] { return std::make_shared<PlainScene>(); }};
        host.launch(app, platform::Device::current());
    }
    // Launch and the 2.0 s until the push set-up, then the registration (real time).
    void launchAndRegister() {
        launch();
        // 2.1 s of host time passes the 2.0 s delay before configurePushService; connecting then
        // takes real time, so it waits with waitFor.
        host.runFor(2.1);
        ASSERT_TRUE(waitFor([&] { return platform::RemoteNotificationCenter::shared().isConnected(); }))
            << "the app did not connect";
    }

    // Real time: the service and the extension are real.
    // The run loop checks a condition only after work it ran, so the wait goes in short steps.
    bool waitFor(const std::function<bool()>& condition, double seconds = 20) {
        // With the default 20 s and steps of 0.02 s, that is up to about a thousand run-loop steps
        // before false is returned.
        auto deadline = std::chrono::steady_clock::now() + platform::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            platform::RunLoop::main().runUntil(condition, platform::seconds(0.02));
        }
        return true;
    }
    size_t shownCount() const { return platform::RemoteNotificationCenter::shared().presented().size(); }
    bool waitForShown(size_t count) {
        // Passes once at least count are shown, so an extra notification doesn't fail the wait;
        // tests that care check shownCount afterwards.
        return waitFor([&] { return shownCount() >= count; });
    }

    // Publishes through the client API instead of the command line; the extra lap key lets tests
    // see a custom payload field reach the delegate.
    pushservice::PublisherReply publish(const std::string& title, bool isMutable, const std::string& device = "") {
        nlohmann::json aps = {{"alert", {{"title", title}, {"body", "New best on the Nordschleife"}}}};
        // In the delivery tests only pushes with mutable-content come back with a rewritten title;
        // plain ones are shown as sent.
        if (isMutable) aps["mutable-content"] = 1;
        return pushservice::PublisherClient({"127.0.0.1", service->port()}, kSecret)
            .send(kAppCode, device, {{"aps", aps}, {"lap", 1}});
    }

    // Declared before service, so the folder the service writes into is removed only after the
    // service is destroyed.
    testsupport::TemporaryFolder dir{"push"};
    std::unique_ptr<pushservice::PushService> service;
    platform::HeadlessHost host;
    std::shared_ptr<TestAppDelegate> delegate;
    // Copied into each new delegate by launch.
    bool requestsTracking = false;
};

}  // namespace pushtests
