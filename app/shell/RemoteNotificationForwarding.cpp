/*
 * Each platform callback logs, then passes its argument on. A device token goes first to
 * attribution and then to push messaging. A registration failure, or incoming user info, goes to
 * push messaging alone. Push-message events are only logged. The notification completion handler
 * is called with noData after the push SDK has the user info.
 */
#include "app/shell/RemoteNotificationForwarding.h"

#include "platform/foundation/Log.h"
#include "platform/push/Attribution.h"

namespace velmora {

namespace {

// Falls back to "error" when the message has no payload, so the log line still names something.
std::string describe(const platform::PushMessage& message) {
    return message.payload ? message.payloadDescription() : "error";
}

}  // namespace

void RemoteNotificationForwarding::didRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
                                                                                    const platform::Data& deviceToken) {
    platform::log("didRegisterForRemoteNotificationsWithDeviceToken");
    platform::Attribution::setDeviceToken(deviceToken);
    platform::PushMessaging::shared().didRegisterDevice(deviceToken);
}

void RemoteNotificationForwarding::didFailToRegisterForRemoteNotificationsWithError(platform::Application&,
                                                                                    const platform::Error& error) {
    platform::log("didFailToRegisterForRemoteNotificationsWithError: " + error.description());
    platform::PushMessaging::shared().didFailToRegisterDevice(error);
}

void RemoteNotificationForwarding::didReceiveRemoteNotification(
    platform::Application&, const platform::NotificationUserInfo& userInfo,
    std::function<void(platform::BackgroundFetchResult)> completionHandler) {
    platform::log("didReceiveRemoteNotification");
    platform::PushMessaging::shared().didReceivePush(userInfo);
    completionHandler(platform::BackgroundFetchResult::noData);
}

void RemoteNotificationForwarding::onMessageReceived(platform::PushMessaging&, const platform::PushMessage& message) {
    platform::log("onMessageReceived:  " + describe(message));
}

void RemoteNotificationForwarding::onMessageOpened(platform::PushMessaging&, const platform::PushMessage& message) {
    platform::log("onMessageOpened:  " + describe(message));
}

}  // namespace velmora
