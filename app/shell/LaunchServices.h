#pragma once
// The services the launch starts beside the Dropbox session: the attribution start, the push
// set-up and the tracking request. The app delegate calls them in its launch sequence; until
// the push and attribution clients are part of the app, LoggingLaunchServices stands in and
// only writes a debug log line for each call. Main thread only.
#include <memory>

namespace velmora {

class LaunchServices {
public:
    virtual ~LaunchServices() = default;
    // Creates the shared services manager when it does not exist yet.
    virtual void createServicesManager() = 0;
    virtual void startAttribution() = 0;
    virtual void configurePushService() = 0;
    virtual void requestTrackingAuthorization() = 0;
};

class LoggingLaunchServices : public LaunchServices {
public:
    void createServicesManager() override;
    void startAttribution() override;
    void configurePushService() override;
    void requestTrackingAuthorization() override;
};

}  // namespace velmora
