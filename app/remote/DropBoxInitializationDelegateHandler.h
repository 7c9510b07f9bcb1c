#pragma once
// Told the outcome of each access-token attempt of DropBoxFileManagementController. Held weakly
// by the controller; called on the HTTP loader's callback queue, never the main thread.
namespace velmora {

class DropBoxInitializationDelegateHandler {
public:
    virtual ~DropBoxInitializationDelegateHandler() = default;
    // True when the attempt made a Dropbox client, false when it ended without an access token.
    virtual void dropBoxInitializationDidFinish(bool success) = 0;
    // Not called by the controller; adopters may use it to ask for content again once a client
    // exists.
    virtual void dropBoxInitializationDidRequestReload() {}
};

}  // namespace velmora
