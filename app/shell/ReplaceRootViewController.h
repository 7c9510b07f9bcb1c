#pragma once
// Swapping the first window's root screen (the loading screen hands over to the tab bar this
// way). Main thread only.
#include <memory>

#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

// Sets `controller` as the root view controller of the first of the application's windows and
// makes that window key and visible. Without a window nothing happens.
void replaceRootViewController(platform::Application& application,
                               std::shared_ptr<platform::ViewController> controller);

}  // namespace velmora
