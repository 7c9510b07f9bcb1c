#pragma once
// Base class of notification service extensions. The extension host creates the principal
// class named in the extension's property list and calls it on the main thread, one request
// at a time.
#include <functional>
#include <memory>

#include "platform/services/NotificationContent.h"

namespace platform {

using ContentHandler = std::function<void(std::shared_ptr<const NotificationContent>)>;

class NotificationServiceExtension {
public:
    virtual ~NotificationServiceExtension() = default;
    // The extension may change the content and must hand it to `contentHandler`.
    virtual void didReceiveNotificationRequest(const NotificationRequest& request, ContentHandler contentHandler) = 0;
    // The time for the current request is about to run out: deliver the best attempt now.
    virtual void serviceExtensionTimeWillExpire() {}
};

}  // namespace platform
