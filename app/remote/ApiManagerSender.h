#pragma once
// The content loading service: downloads a category's content document (or the servers
// document), merges it into the store and hands back everything the store then holds.
//
// Stateless; each caller makes its own. Calls return at once. Exactly one of onSuccess and
// onFailure runs, once, on the Dropbox client's callback queue (the main queue) - except when
// there is no Dropbox client yet: then no request is made and neither runs.
#include <functional>
#include <vector>

#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/MainStruct.h"
#include "app/data/ServerENT.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "platform/foundation/Error.h"

namespace velmora {

class ApiManagerSender {
public:
    using FailureHandler = std::function<void(const platform::Error&)>;

    ApiManagerSender();
    explicit ApiManagerSender(DropBoxFileManagementController& controller);

    // onSuccess receives the category's whole store, in store order; the records are of the
    // category's record type.
    void fetchContent(EnhancementDetailScreenTypeEnum category, std::function<void(std::vector<MainStruct>)> onSuccess,
                      FailureHandler onFailure) const;
    void fetchServers(std::function<void(std::vector<ServerENT>)> onSuccess, FailureHandler onFailure) const;

    // The bare error handed to onFailure: domain "Error", code 0, no user info.
    static platform::Error failureError() { return platform::Error{"Error", 0, {}}; }

private:
    DropBoxFileManagementController* controller_;
};

}  // namespace velmora
