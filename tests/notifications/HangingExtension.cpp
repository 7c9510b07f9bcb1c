// A notification service extension that hangs: it takes the request and never returns, so
// the platform has to give up on it after the time limit and show the original content.
#include <chrono>
#include <thread>

#include "platform/services/ExtensionHost.h"

namespace {

class HangingService : public platform::NotificationServiceExtension {
public:
    void didReceiveNotificationRequest(const platform::NotificationRequest&, platform::ContentHandler) override {
        std::this_thread::sleep_for(std::chrono::minutes(10));
    }
};

}  // namespace

int main(int argc, char** argv) {
    platform::ExtensionClassRegistry::shared().registerClass("HangingService",
                                                             [] { return std::make_unique<HangingService>(); });
    return platform::extensionMain(argc, argv);
}
