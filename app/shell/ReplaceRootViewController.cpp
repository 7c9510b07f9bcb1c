/*
 * Acts on the first of the application's windows only. With no window it returns at once, and the
 * controller passed in is dropped unused.
 */
#include "app/shell/ReplaceRootViewController.h"

#include "platform/ui/kit/Window.h"

namespace velmora {

void replaceRootViewController(platform::Application& application,
                               std::shared_ptr<platform::ViewController> controller) {
    const std::vector<platform::Window*> windows = application.windows();
    if (windows.empty()) return;
    platform::Window& window = *windows.front();
    window.setRootViewController(std::move(controller));
    window.makeKeyAndVisible();
}

}  // namespace velmora
