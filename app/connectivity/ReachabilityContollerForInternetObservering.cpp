/*
 * Turns reachability-change notifications into pause and resume callbacks and one alert per
 * outage. The shared controller is built over a default-route monitor given the main queue and
 * over the shared alert manager, and keeps both for the life of the process.
 */
#include "app/connectivity/ReachabilityContollerForInternetObservering.h"

#include "app/connectivity/NetworkAlertDisplayManager.h"
#include "platform/foundation/Log.h"

namespace velmora {

using platform::NetworkReachabilityMonitor;

std::shared_ptr<ReachabilityContollerForInternetObservering> ReachabilityContollerForInternetObservering::shared() {
    // Kept until the process ends, like every shared service.
    static auto* instance = new std::shared_ptr<ReachabilityContollerForInternetObservering>(
        std::make_shared<ReachabilityContollerForInternetObservering>(
            NetworkReachabilityMonitor::forDefaultRoute(platform::DispatchQueue::main()),
            NetworkAlertDisplayManager::shared()));
    return *instance;
}

ReachabilityContollerForInternetObservering::ReachabilityContollerForInternetObservering(
    std::shared_ptr<NetworkReachabilityMonitor> monitor, NetworkAlertDisplayManager& alerts)
    : networkReachability_(std::move(monitor)), alerts_(alerts) {
    if (!networkReachability_ || networkReachability_->startNotifier())
        platform::log("Could not start reachability notifier");
}

void ReachabilityContollerForInternetObservering::handleNetworkStatusChangeEventAndUpdateWithNote(
    const platform::Notification& note) {
    auto monitor = NetworkReachabilityMonitor::fromNotificationSender(note.sender);
    // Notifications whose sender is not a reachability monitor are dropped, and so are all
    // notifications while paused.
    if (!monitor || isReachabilityPaused_) return;
    // Any connection value other than unavailable re-arms the alert and resumes. For example, a
    // loss shows the alert and clears the flag, a second loss in a row only pauses, the next
    // connection re-arms, and the loss after that alerts again.
    if (monitor->connection() != NetworkReachabilityMonitor::Connection::unavailable) {
        ifNeedShowMesge_ = true;
        if (isActiveInternet_) isActiveInternet_();
        return;
    }
    if (completion_) completion_();
    if (ifNeedShowMesge_) {
        ifNeedShowMesge_ = false;
        alerts_.showNoInternetAlert();
    }
}

}  // namespace velmora
