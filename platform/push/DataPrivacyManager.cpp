/*
 * Holds the data-privacy manager as one process-wide instance that the push SDK creates and drops,
 * and carries out deletion of the device's push data. deleteAllData clears local state first (the
 * platform's kept token, the in-app message counts), then asks the push service to delete the
 * device, and reports the outcome on the main run loop.
 */
#include "platform/push/DataPrivacyManager.h"

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/notifications/RemoteNotificationCenter.h"
#include "platform/push/InAppMessagingManager.h"
#include "platform/push/PushMessaging.h"
#include "platform/push/ServiceEndpoints.h"

namespace platform {

namespace {

// A function-local static, so shared() gives null until makeShared and gives null again after
// dropShared.
std::unique_ptr<DataPrivacyManager>& instance() {
    static std::unique_ptr<DataPrivacyManager> manager;
    return manager;
}

}  // namespace

DataPrivacyManager* DataPrivacyManager::shared() { return instance().get(); }
void DataPrivacyManager::makeShared() {
    // A second call keeps the existing instance and its available_ flag.
    if (!instance()) instance().reset(new DataPrivacyManager());
}
void DataPrivacyManager::dropShared() { instance().reset(); }

void DataPrivacyManager::showDataDeletionInterface() {
    available_ = true;
    log("push: data deletion is available to the user");
}

void DataPrivacyManager::deleteAllData(std::function<void(bool)> completion) {
    auto& sdk = PushMessaging::shared();
    auto url = pushServiceUrl();
    // Captured first because the DELETE request below sends it as the bearer token.
    std::string token = RemoteNotificationCenter::shared().deviceToken();
    if (url && !sdk.applicationCode().empty())
        RemoteNotificationCenter::shared().forgetDeviceToken({*url, sdk.applicationCode(), sdk.applicationName()});
    if (auto* inApp = InAppMessagingManager::shared()) inApp->resetFrequencyCapping();
    // Local clearing has already run by now; without an address or a token the completion still
    // runs later on the main run loop, with false.
    if (!url || token.empty()) {
        RunLoop::main().post([completion] {
            if (completion) completion(false);
        });
        return;
    }
    URLRequest request(*url + "/v1/devices/self");
    request.httpMethod = "DELETE";
    request.setValue("Bearer " + token, "Authorization");
    URLSession::shared()
        .dataTask(request,
                  [completion](std::optional<Data>, std::optional<HTTPURLResponse> response, std::optional<Error>) {
                      // Only 204 counts as confirmed; any other status, or no response at all,
                      // gives false.
                      bool deleted = response && response->statusCode == 204;
                      RunLoop::main().post([completion, deleted] {
                          log(deleted ? "push: the service deleted the device's data"
                                      : "push: the service did not confirm the deletion");
                          if (completion) completion(deleted);
                      });
                  })
        ->resume();
}

}  // namespace platform
