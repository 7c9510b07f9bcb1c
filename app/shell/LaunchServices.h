#pragma once
// The services the launch starts beside the Dropbox session: the shared services manager, the
// attribution start, the push set-up and the tracking request. SdkLaunchServices is the app's:
// UsabilityADPSHServicesManagrIp on the push, attribution and tracking SDKs, with the build
// configuration values and the services' addresses of the settings file
// (platform::appSettingsFile()). The interface lets tests watch the launch sequence.
// Main thread only.
#include <memory>

#include "platform/push/PushMessaging.h"

namespace velmora {

class LaunchServices {
public:
    virtual ~LaunchServices() = default;
    // Creates the shared services manager when it does not exist yet.
    virtual void createServicesManager() = 0;
    virtual void startAttribution() = 0;
    // `delegate` (the app delegate) hears of the push SDK's messages.
    virtual void configurePushService(const std::shared_ptr<platform::PushMessagingDelegate>& delegate) = 0;
    virtual void requestTrackingAuthorization() = 0;
};

class SdkLaunchServices final : public LaunchServices {
public:
    void createServicesManager() override;
    void startAttribution() override;
    void configurePushService(const std::shared_ptr<platform::PushMessagingDelegate>& delegate) override;
    void requestTrackingAuthorization() override;
};

}  // namespace velmora
