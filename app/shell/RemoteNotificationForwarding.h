#pragma once
// The app delegate's part of remote notifications and push messages, ready for AppDelegate to
// adopt: it forwards the platform's registration and notification callbacks to the attribution
// and push SDKs and logs the push SDK's messages. Main thread.
#include "platform/notifications/RemoteNotificationDelegate.h"
#include "platform/push/PushMessaging.h"

namespace velmora {

class RemoteNotificationForwarding : public platform::RemoteNotificationApplicationDelegate,
                                     public platform::PushMessagingDelegate {
public:
    // Logs, then hands the token to the attribution SDK and then to the push SDK.
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
                                                          const platform::Data& deviceToken) override;
    // Logs with the error's description, then hands the error to the push SDK.
    void didFailToRegisterForRemoteNotificationsWithError(platform::Application&,
                                                          const platform::Error& error) override;
    // Logs, hands the user info to the push SDK, then completes with "no data".
    void didReceiveRemoteNotification(platform::Application&, const platform::NotificationUserInfo& userInfo,
                                      std::function<void(platform::BackgroundFetchResult)> completionHandler) override;

    void onMessageReceived(platform::PushMessaging&, const platform::PushMessage& message) override;
    void onMessageOpened(platform::PushMessaging&, const platform::PushMessage& message) override;
};

}  // namespace velmora
