/*
 * Registers the notification service under "NotificationService", then hands control to the
 * extension host's main loop.
 */
#include "notify/NotificationService.h"
#include "platform/services/ExtensionHost.h"

int main(int argc, char** argv) {
    platform::ExtensionClassRegistry::shared().registerClass(
        "NotificationService", [] { return std::make_unique<orvessa::NotificationService>(); });
    return platform::extensionMain(argc, argv);
}
