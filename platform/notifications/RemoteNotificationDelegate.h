#pragma once
// The remote-notification part of the application-delegate protocol: an app delegate that
// adopts it (beside ApplicationDelegate) hears of its registration with the push service and
// of each notification that arrived. The platform calls it on the main thread.
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

namespace platform {

class Application;

// The platform's values.
enum class BackgroundFetchResult { newData = 0, noData = 1, failed = 2 };

using NotificationUserInfo = nlohmann::ordered_json;

class RemoteNotificationApplicationDelegate {
public:
    virtual ~RemoteNotificationApplicationDelegate() = default;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const Error& error) = 0;
    // The completion handler must be called once; the platform notes it when it is not.
    virtual void didReceiveRemoteNotification(Application&, const NotificationUserInfo& userInfo,
                                              std::function<void(BackgroundFetchResult)> completionHandler) = 0;
};

}  // namespace platform
