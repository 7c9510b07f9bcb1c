#pragma once
// Shows the no-internet alert over the key window. No state. Main thread only.
namespace velmora {

class NetworkAlertDisplayManager {
public:
    static NetworkAlertDisplayManager& shared();

    // On the main queue, later: a new NoInternetConnectionErrorAlertView pinned to the four edges
    // of the first of the application's windows that is the key window. Without a key window
    // nothing is shown.
    void showNoInternetAlert();
};

}  // namespace velmora
