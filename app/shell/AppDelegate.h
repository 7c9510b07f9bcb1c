#pragma once
// The application delegate: its launch sequence starts the Dropbox session (with the
// connectivity monitor that retries it), the attribution start, and two tasks on the main queue
// 2.0 s later each, the push set-up (with this delegate as the push SDK's delegate) first, then
// the tracking request. It forwards the platform's remote-notification callbacks and logs the
// push SDK's messages (RemoteNotificationForwarding). A connecting scene gets
// the configuration "Default Configuration" with the session's role; its delegate class comes
// from the app's scene manifest (SceneManifest). Every window is portrait only.
// Main thread only.
#include <memory>

#include "app/shell/AppEnvironment.h"
#include "app/shell/LaunchServices.h"
#include "app/shell/RemoteNotificationForwarding.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace velmora {

// Interface-orientation masks as the platform counts them.
enum class InterfaceOrientationMask : unsigned { portrait = 2, landscapeLeft = 16, landscapeRight = 8 };

class AppDelegate : public platform::ApplicationDelegate,
                    public RemoteNotificationForwarding,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr double kDeferredServicesDelay = 2.0;

    // Made as a shared object (the delayed push set-up holds it weakly).
    AppDelegate(AppEnvironment environment, std::shared_ptr<LaunchServices> services);

    // Stays empty: windows belong to the scene delegate.
    std::shared_ptr<platform::Window> window;
    const InterfaceOrientationMask restrictRotation = InterfaceOrientationMask::portrait;

    bool didFinishLaunching(platform::Application& application) override;
    platform::SceneConfiguration configurationForConnecting(platform::Application& application,
                                                            const platform::SceneSession& session) override;
    InterfaceOrientationMask supportedInterfaceOrientationsForWindow(const platform::Window*) const {
        return restrictRotation;
    }

private:
    AppEnvironment environment_;
    std::shared_ptr<LaunchServices> services_;
};

}  // namespace velmora
