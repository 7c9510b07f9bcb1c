#pragma once
// The reachability controller: listens to a reachability monitor of the default route and, on
// each change it is told of, pauses or resumes the loading screen through two closures and
// shows the no-internet alert once per outage (the next loss after the network came back
// shows it again).
//
// Whoever wants the changes registers the controller for them (the loading screen, with
// networkReachability() as the sender):
//   NotificationCenter::defaultCenter().addObserver(controller,
//       &ReachabilityContollerForInternetObservering::handleNetworkStatusChangeEventAndUpdateWithNote,
//       NetworkReachabilityMonitor::kReachabilityChangedNotification, controller->networkReachability().get());
//
// One shared instance, made on first use (which starts the monitor, whose first reading
// arrives as a change), kept for the process. Main thread only.
#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkReachabilityMonitor.h"

namespace velmora {

class NetworkAlertDisplayManager;

class ReachabilityContollerForInternetObservering {
public:
    static std::shared_ptr<ReachabilityContollerForInternetObservering> shared();
    // A controller of its own over `monitor` (tools, tests): starts it; a null monitor or one
    // that cannot start is logged as "Could not start reachability notifier".
    explicit ReachabilityContollerForInternetObservering(std::shared_ptr<platform::NetworkReachabilityMonitor> monitor,
                                                         NetworkAlertDisplayManager& alerts);

    const std::shared_ptr<platform::NetworkReachabilityMonitor>& networkReachability() const {
        return networkReachability_;
    }

    // While paused, change notifications are ignored.
    bool isReachabilityPaused() const { return isReachabilityPaused_; }
    void setIsReachabilityPaused(bool paused) { isReachabilityPaused_ = paused; }
    // True: the next loss of network shows the alert.
    bool ifNeedShowMesge() const { return ifNeedShowMesge_; }
    void setIfNeedShowMesge(bool value) { ifNeedShowMesge_ = value; }
    // Called on each change to no connection (pause).
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }
    // Called on each change to a connection (resume).
    void setIsActiveInternet(std::function<void()> isActiveInternet) {
        isActiveInternet_ = std::move(isActiveInternet);
    }

    // Observer method for the monitor's change notification.
    void handleNetworkStatusChangeEventAndUpdateWithNote(const platform::Notification& note);

private:
    std::shared_ptr<platform::NetworkReachabilityMonitor> networkReachability_;
    NetworkAlertDisplayManager& alerts_;
    bool isReachabilityPaused_ = false;
    bool ifNeedShowMesge_ = true;
    std::function<void()> completion_ = [] {};
    std::function<void()> isActiveInternet_ = [] {};
};

}  // namespace velmora
