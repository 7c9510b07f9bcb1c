/*
 * Sets up push through a stateless singleton, plus two free functions for the attribution start
 * and the tracking request. Each set-up path reloads ServicesBuildConfiguration when called. The
 * tracking completion goes back through shared(), so handleTrackingAuthorization is the one place
 * the answer is handled.
 */
#include "app/shell/UsabilityADPSHServicesManagrIp.h"

#include "app/shell/ServicesBuildConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/push/Attribution.h"
#include "platform/push/DataPrivacyManager.h"
#include "platform/push/InAppMessagingManager.h"
#include "platform/tracking/AdvertisingIdentifierManager.h"
#include "platform/tracking/TrackingManager.h"
#include "platform/ui/kit/Application.h"

namespace velmora {

UsabilityADPSHServicesManagrIp& UsabilityADPSHServicesManagrIp::shared() {
    // The instance is made on first use and never deleted, so it stays usable during process exit.
    // The function-local static also makes that first creation thread-safe.
    static UsabilityADPSHServicesManagrIp* instance = new UsabilityADPSHServicesManagrIp();
    return *instance;
}

void UsabilityADPSHServicesManagrIp::configurePushService(
    const std::shared_ptr<platform::PushMessagingDelegate>& delegate) {
    auto configuration = ServicesBuildConfiguration::load();
    // The delegate is set first, so it is already in place when initialize and the registration
    // below run.
    platform::PushMessaging::shared().setDelegate(delegate);
    platform::PushApplicationManager::initialize(configuration.pushApplicationCode, configuration.pushApplicationName);
    // The managers exist once the SDK is initialised; with a refused configuration they do not,
    // and their steps are skipped.
    if (auto* inApp = platform::InAppMessagingManager::shared())
        inApp->resetFrequencyCapping();
    else
        platform::log("push: no in-app messaging manager; frequency capping not reset");
    if (auto* privacy = platform::DataPrivacyManager::shared())
        privacy->showDataDeletionInterface();
    else
        platform::log("push: no data-privacy manager; data deletion not offered");
    platform::PushMessaging::shared().registerForPushNotifications();
    platform::Application::shared().setIconBadgeNumber(0);
}

void UsabilityADPSHServicesManagrIp::handleTrackingAuthorization(int status) {
    switch (status) {
    case 0: platform::log("Not Determined"); break;
    case 1: platform::log("Restricted"); break;
    case 2: platform::log("Denied"); break;
    case 3: {
        platform::log("Authorized");
        auto& identifiers = platform::AdvertisingIdentifierManager::shared();
        platform::log("UserAccess Succesful. IDFA:  " + identifiers.advertisingIdentifier());
        // Only the authorised case calls the attribution SDK. It passes the SDK's own current
        // status to updateConversionValue, then asks the SDK to check for a changed status.
        platform::Attribution::updateConversionValue(platform::Attribution::trackingAuthorizationStatus());
        platform::Attribution::checkForNewTrackingStatus();
        platform::log(identifiers.advertisingIdentifier());
        break;
    }
    default: platform::log("Unknown"); break;
    }
}

void startAttributionSdk() {
    auto configuration = ServicesBuildConfiguration::load();
    auto config = platform::AttributionConfig::make(configuration.attributionAppToken,
                                                    platform::AttributionEnvironment::production);
    // When make yields no config, neither the log level nor launch happens, and attribution stays
    // unstarted.
    if (config) config->setLogLevel(platform::AttributionLogLevel::verbose);
    if (config) platform::Attribution::launch(*config);
}

void requestTrackingAuthorization() {
    platform::TrackingManager::requestTrackingAuthorization([](platform::TrackingAuthorizationStatus status) {
        // The platform's status is passed as its integer value; 0 to 3 are named, and any other
        // value logs as Unknown.
        UsabilityADPSHServicesManagrIp::shared().handleTrackingAuthorization(static_cast<int>(status));
    });
}

}  // namespace velmora
