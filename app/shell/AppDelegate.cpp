#include "app/shell/AppDelegate.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace velmora {

using namespace platform;

AppDelegate::AppDelegate(AppEnvironment environment, std::shared_ptr<LaunchServices> services)
    : environment_(std::move(environment)), services_(std::move(services)) {}

bool AppDelegate::didFinishLaunching(Application&) {
    environment_.startServices();
    services_->createServicesManager();
    services_->startAttribution();
    // Each delay runs from its own scheduling, so the push set-up, scheduled first, runs first.
    DispatchQueue::main().asyncAfter(seconds(kDeferredServicesDelay), [services = services_, weak = weak_from_this()] {
        if (auto self = weak.lock()) services->configurePushService(self);
    });
    DispatchQueue::main().asyncAfter(seconds(kDeferredServicesDelay),
                                     [services = services_] { services->requestTrackingAuthorization(); });
    return true;
}

SceneConfiguration AppDelegate::configurationForConnecting(Application&, const SceneSession& session) {
    // No delegate factory: the platform takes the class the scene manifest names.
    return {"Default Configuration", session.role, {}};
}

}  // namespace velmora
