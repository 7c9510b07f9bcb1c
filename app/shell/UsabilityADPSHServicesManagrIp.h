#pragma once
// The app's set-up of the push SDK and its handling of the tracking answer, with the
// attribution start and the tracking request that the launch calls.
//
// configurePushService runs on the main thread (2.0 s after launch, with the app delegate);
// handleTrackingAuthorization runs on whatever queue the platform answers on: it only logs and
// calls the attribution SDK.
#include <memory>

#include "platform/push/PushMessaging.h"

namespace velmora {

class UsabilityADPSHServicesManagrIp {
public:
    static UsabilityADPSHServicesManagrIp& shared();

    void configurePushService(const std::shared_ptr<platform::PushMessagingDelegate>& delegate);
    // `status` is the platform's value (0 not determined, 1 restricted, 2 denied, 3 authorised).
    void handleTrackingAuthorization(int status);

private:
    UsabilityADPSHServicesManagrIp() = default;
};

// The attribution start of the launch: configuration with the app token and the production
// environment, verbose log level when it was created, then the SDK's launch. Main thread.
void startAttributionSdk();

// The tracking request of the launch: the platform's request with handleTrackingAuthorization
// as its completion. Main thread.
void requestTrackingAuthorization();

}  // namespace velmora
