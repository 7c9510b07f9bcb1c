/*
 * Puts the no-internet alert on screen. showNoInternetAlert hops to the main queue and, when that
 * block runs, looks for the key window and pins a fresh NoInternetConnectionErrorAlertView to its
 * edges. The manager holds nothing, so the function-local static in shared() is only a handle.
 */
#include "app/connectivity/NetworkAlertDisplayManager.h"

#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace velmora {

NetworkAlertDisplayManager& NetworkAlertDisplayManager::shared() {
    static NetworkAlertDisplayManager instance;
    return instance;
}

void NetworkAlertDisplayManager::showNoInternetAlert() {
    platform::DispatchQueue::main().async([] {
        for (platform::Window* window : platform::Application::shared().windows()) {
            if (!window->isKeyWindow()) continue;
            auto alert = NoInternetConnectionErrorAlertView::make();
            // An empty closure: the OK button still fades out and removes the alert by itself.
            alert->onErrInternetAlertButtonTapped = [] {};
            window->addSubview(alert);
            platform::LayoutConstraint::activate({
                alert->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                alert->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                alert->topAnchor().constraintEqualTo(window->topAnchor()),
                alert->bottomAnchor().constraintEqualTo(window->bottomAnchor()),
            });
            return;
        }
    });
}

}  // namespace velmora
