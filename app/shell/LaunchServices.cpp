/*
 * Forwards each launch step to the SDK layer. createServicesManager only calls shared() so that
 * the manager exists. The qualified velmora:: call reaches the free function, not this member.
 */
#include "app/shell/LaunchServices.h"

#include "app/shell/UsabilityADPSHServicesManagrIp.h"

namespace velmora {

void SdkLaunchServices::createServicesManager() { UsabilityADPSHServicesManagrIp::shared(); }

void SdkLaunchServices::startAttribution() { startAttributionSdk(); }

void SdkLaunchServices::configurePushService(const std::shared_ptr<platform::PushMessagingDelegate>& delegate) {
    UsabilityADPSHServicesManagrIp::shared().configurePushService(delegate);
}

void SdkLaunchServices::requestTrackingAuthorization() { velmora::requestTrackingAuthorization(); }

}  // namespace velmora
