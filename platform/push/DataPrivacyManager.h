#pragma once
// The push SDK's data-privacy (GDPR) manager. Exists once the SDK is initialised
// (PushApplicationManager); shared() is null before. Main thread only.
//
// showDataDeletionInterface() shows nothing on its own: a prompt at every launch would stand
// between the user and the app. It makes the deletion available (isDataDeletionAvailable)
// for the app to offer where it chooses; deleteAllData() then has the push service forget the
// device and its kept pushes (DELETE /v1/devices/self), forgets the installation's device
// token, stops the event stream and clears the SDK's own data (in-app message counts). The
// next registration starts afresh with a new token.
#include <functional>

namespace platform {

class DataPrivacyManager {
public:
    static DataPrivacyManager* shared();

    void showDataDeletionInterface();
    bool isDataDeletionAvailable() const { return available_; }
    // `completion` (main thread) gets whether the service confirmed the deletion; the local
    // data is gone either way.
    void deleteAllData(std::function<void(bool deleted)> completion);

private:
    friend class PushApplicationManager;
    friend class PushMessaging;
    static void makeShared();
    static void dropShared();
    bool available_ = false;
};

}  // namespace platform
