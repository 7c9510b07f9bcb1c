/*
 * Polls connectivity. make() builds the monitor and starts a repeating one-second timer that runs
 * checkNetworkAvailability. Each poll reads flags through the injected reader and stores the
 * verdict. When the network is there, the poll clears the alert flag, refreshes the token and asks
 * the delegate to reload; otherwise it sets the alert flag later on the main queue. Every poll
 * ends with a notification carrying the verdict. The monitor owns the timer, but the timer holds
 * the monitor only weakly, so dropping the last owner stops polling through the destructor.
 */
#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"

#include <netinet/in.h>

#include "app/remote/DropBoxFileManagementController.h"
#include "platform/foundation/BoxedBoolean.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace velmora {

namespace {

constexpr double kPollInterval = 1.0;

}  // namespace

NetworkStatusMonitoringServiceImplementation& NetworkStatusMonitoringServiceImplementation::shared() {
    // Kept until the process ends, like every shared service.
    static auto* instance = new std::shared_ptr<NetworkStatusMonitoringServiceImplementation>(
        make(&readDefaultRouteReachability, [] { DropBoxFileManagementController::shared().refreshAccessToken(); }));
    return **instance;
}

std::shared_ptr<NetworkStatusMonitoringServiceImplementation> NetworkStatusMonitoringServiceImplementation::make(
    ReachabilityReader readReachability, std::function<void()> refreshAccessToken) {
    auto monitor = std::make_shared<NetworkStatusMonitoringServiceImplementation>(Token{}, std::move(readReachability),
                                                                                  std::move(refreshAccessToken));
    std::weak_ptr<NetworkStatusMonitoringServiceImplementation> weak = monitor;
    // The timer captures a weak pointer: a strong one would keep the monitor alive for good, and
    // once the monitor is gone a pending tick does nothing.
    monitor->timer_ = platform::Timer::scheduledTimer(platform::seconds(kPollInterval), platform::Timer::Repeats::yes,
                                                      [weak](platform::Timer&) {
                                                          if (auto strong = weak.lock())
                                                              strong->checkNetworkAvailability();
                                                      });
    return monitor;
}

NetworkStatusMonitoringServiceImplementation::NetworkStatusMonitoringServiceImplementation(
    Token, ReachabilityReader readReachability, std::function<void()> refreshAccessToken)
    : readReachability_(std::move(readReachability)), refreshAccessToken_(std::move(refreshAccessToken)) {}

NetworkStatusMonitoringServiceImplementation::~NetworkStatusMonitoringServiceImplementation() {
    if (timer_) timer_->invalidate();
}

bool NetworkStatusMonitoringServiceImplementation::isAccessible(
    std::optional<platform::NetworkReachabilityFlags> flags) {
    if (!flags) return false;
    // Only the two bits are compared. Reachable alone passes, while Reachable plus
    // ConnectionRequired, or neither bit, fails. Any other flag bit is ignored.
    constexpr auto kWatched =
        platform::kNetworkReachabilityFlagsReachable | platform::kNetworkReachabilityFlagsConnectionRequired;
    return (*flags & kWatched) == platform::kNetworkReachabilityFlagsReachable;
}

std::optional<platform::NetworkReachabilityFlags>
NetworkStatusMonitoringServiceImplementation::readDefaultRouteReachability() {
    sockaddr_in zeroAddress{};
    zeroAddress.sin_family = AF_INET;
    auto reference = platform::NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress),
                                                                      sizeof zeroAddress);
    // A reference that cannot be created yields no flags, which isAccessible counts as no network.
    if (!reference) return std::nullopt;
    return reference->flags();
}

void NetworkStatusMonitoringServiceImplementation::checkNetworkAvailability() {
    // A monitor made without a reader reads as no network on every poll.
    const bool accessible = isAccessible(readReachability_ ? readReachability_() : std::nullopt);
    isAccessible_ = accessible;
    if (accessible) {
        didShowAlert_ = false;
        if (refreshAccessToken_) refreshAccessToken_();
        if (auto target = delegate()) target->reloadContentIfEmpty();
    } else {
        std::weak_ptr<NetworkStatusMonitoringServiceImplementation> weak = weak_from_this();
        // Weak capture again, so a monitor destroyed before the main queue runs this block is left
        // alone.
        platform::DispatchQueue::main().async([weak] {
            if (auto strong = weak.lock()) strong->didShowAlert_ = true;
        });
    }
    platform::NotificationCenter::defaultCenter().post(kNetworkStatusChangedNotification,
                                                       platform::boxedBoolean(accessible));
}

}  // namespace velmora
