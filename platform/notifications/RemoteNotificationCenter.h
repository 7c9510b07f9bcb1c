#pragma once
// The platform's side of remote notifications, as the phone's system does it for an app:
//
// - Registration: registerForRemoteNotifications registers the device with the push service
//   (POST /v1/devices with the application code and name) once per installation and
//   application, keeps the device token in the platform's state, opens the device's event
//   stream (reconnected with back-off for the whole run) and calls the application delegate's
//   didRegisterForRemoteNotificationsWithDeviceToken, or its
//   didFailToRegisterForRemoteNotificationsWithError when the service cannot be reached or
//   refuses. A stream that the service refuses for its token (the service forgot the device)
//   registers afresh.
// - Each push, in the order they came: a push whose "aps" says "mutable-content": 1 goes to the
//   app's notification service extension (the first one in the app bundle's PlugIns, run with
//   the time limit), and the content it delivers is shown; the original is shown when it
//   delivers nothing in time or there is none.
// - Showing: a banner at the top of the key window (NotificationBannerView, for
//   `bannerDuration`; a tap opens it), a desktop notification where there is a session bus,
//   then the delegate's didReceiveRemoteNotification with the payload whose "aps"/"alert"
//   carries the shown title, subtitle and body. The completion handler is checked: a second
//   call, or none within 30 s, is logged.
//
// Main thread only, except where said. The delegate is Application::shared().delegate() when it
// adopts RemoteNotificationApplicationDelegate.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/notifications/RemoteNotificationDelegate.h"

namespace platform {

class EventSourceClient;
class NotificationBannerView;

struct RemoteNotificationRegistration {
    std::string serviceUrl;       // "http://127.0.0.1:8470"
    std::string applicationCode;  // "3FA9C-7B21E"
    std::string applicationName;  // "Velmora"
};

// A notification as it was shown.
struct PresentedNotification {
    std::string identifier;
    std::string title, subtitle, body;
    bool mutableContent = false;
    // Why the original was shown for a mutable push; empty when the extension delivered.
    std::string extensionFailure;
    NotificationUserInfo userInfo;
    TimePoint receivedAt, shownAt;  // steady clock (real time)
};

class RemoteNotificationCenter {
public:
    static RemoteNotificationCenter& shared();

    struct Configuration {
        // The app bundle whose PlugIns hold the extension; AppBundle::main() when empty.
        std::optional<std::filesystem::path> appBundle;
        Duration extensionTimeLimit = seconds(30);
        // How long past the time limit a silent extension is waited for before it is ended.
        Duration extensionGrace = seconds(1);
        Duration bannerDuration = seconds(5);
        // Stream reconnection back-off.
        Duration initialRetry = seconds(1);
        Duration maximumRetry = seconds(30);
    };
    void setConfiguration(Configuration configuration);
    const Configuration& configuration() const { return configuration_; }

    void registerForRemoteNotifications(RemoteNotificationRegistration registration);
    // Closes the stream; the device token stays with the installation.
    void unregisterForRemoteNotifications();
    // Forgets the installation's device token for `registration`'s service and application
    // (the next registration gets a new one) and closes the stream.
    void forgetDeviceToken(const RemoteNotificationRegistration& registration);
    bool isRegisteredForRemoteNotifications() const { return stream_ != nullptr; }
    // The device token as hex, once registered.
    const std::string& deviceToken() const { return deviceToken_; }
    // True while the stream is open.
    bool isConnected() const { return connected_; }

    // The user tapped a notification's banner (the push SDK hears of opened messages here).
    void setOpenedHandler(std::function<void(const NotificationUserInfo&)> handler) { opened_ = std::move(handler); }
    // Told of each notification once it is shown (before the delegate's call).
    void addPresentedObserver(std::function<void(const PresentedNotification&)> observer);
    const std::vector<PresentedNotification>& presented() const { return presented_; }
    // The banner on screen, or null.
    NotificationBannerView* banner() const;

    // Ends the stream, removes the banner and forgets what was shown, observers and handlers
    // (between tests). Configuration stays.
    void reset();

private:
    RemoteNotificationCenter() = default;
    struct Incoming;
    void openStream(const RemoteNotificationRegistration& registration, const std::string& token);
    void registerDevice(const RemoteNotificationRegistration& registration);
    void registered(const RemoteNotificationRegistration& registration, std::string token);
    void failed(const std::string& reason);
    void received(const std::string& eventId, const std::string& data);
    void show(std::shared_ptr<Incoming> incoming);

    Configuration configuration_;
    RemoteNotificationRegistration registration_;
    std::unique_ptr<EventSourceClient> stream_;
    std::string deviceToken_;
    bool connected_ = false;
    std::uint64_t generation_ = 0;  // a stream's callbacks for an older generation are dropped
    std::function<void(const NotificationUserInfo&)> opened_;
    std::vector<std::function<void(const PresentedNotification&)>> observers_;
    std::vector<PresentedNotification> presented_;
    std::weak_ptr<NotificationBannerView> banner_;
    std::uint64_t bannerSerial_ = 0;
};

}  // namespace platform
