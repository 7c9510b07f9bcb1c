/*
 * Builds the window on the connecting scene and wraps the loading screen in a navigation
 * controller. Each call of the factory makes a new tab bar controller. The session argument is
 * unused.
 */
#include "app/shell/SceneDelegate.h"

#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "app/shell/IntricateProgressLoaderViewController.h"
#include "platform/ui/kit/NavigationController.h"

namespace velmora {

using namespace platform;

void SceneDelegate::sceneWillConnectTo(WindowScene& scene, const SceneSession&) {
    window = View::make<Window>(scene.shared_from_this());
    auto loading = std::make_shared<IntricateProgressLoaderViewController>(
        [] { return std::make_shared<GenAdvancedCustomTabBarControllerImplementation>(); });
    window->setRootViewController(std::make_shared<NavigationController>(loading));
    window->makeKeyAndVisible();
}

}  // namespace velmora
