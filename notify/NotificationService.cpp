/*
 * Makes a mutable copy of each incoming notification, appends " [modified]" to its title and
 * passes it to the handler. Both are kept so the expiry callback can deliver the same content.
 */
#include "notify/NotificationService.h"

namespace orvessa {

void NotificationService::didReceiveNotificationRequest(const platform::NotificationRequest& request,
                                                        platform::ContentHandler contentHandler) {
    this->contentHandler = std::move(contentHandler);
    bestAttemptContent =
        std::dynamic_pointer_cast<platform::MutableNotificationContent>(request.content()->mutableCopy());
    // If the copy is not mutable content, the handler is not called here.
    if (!bestAttemptContent) return;
    bestAttemptContent->setTitle(bestAttemptContent->title() + " [modified]");
    this->contentHandler(bestAttemptContent);
}

void NotificationService::serviceExtensionTimeWillExpire() {
    if (contentHandler && bestAttemptContent) contentHandler(bestAttemptContent);
}

}  // namespace orvessa
