#pragma once
// Orvessa's notification service extension: appends " [modified]" to the title of each
// incoming notification and hands the content back.
#include <memory>

#include "platform/services/NotificationServiceExtension.h"

namespace orvessa {

class NotificationService : public platform::NotificationServiceExtension {
public:
    void didReceiveNotificationRequest(const platform::NotificationRequest& request,
                                       platform::ContentHandler contentHandler) override;
    void serviceExtensionTimeWillExpire() override;

private:
    platform::ContentHandler contentHandler;
    std::shared_ptr<platform::MutableNotificationContent> bestAttemptContent;
};

}  // namespace orvessa
