#include "app/shell/LaunchServices.h"

#include "platform/foundation/Log.h"

namespace velmora {

void LoggingLaunchServices::createServicesManager() {
    platform::log("Launch: services manager (push and attribution not connected)");
}

void LoggingLaunchServices::startAttribution() { platform::log("Launch: attribution start (not connected)"); }

void LoggingLaunchServices::configurePushService() { platform::log("Launch: push set-up (not connected)"); }

void LoggingLaunchServices::requestTrackingAuthorization() {
    platform::log("Launch: tracking authorization request (not connected)");
}

}  // namespace velmora
