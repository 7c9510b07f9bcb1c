#pragma once
// The app reduced to one screen, for work on that screen: an application whose delegate starts
// the app's services (AppEnvironment) at launch and whose one window shows the given root
// screen. Hosts (window, headless, UI flows) launch it like the whole app; each launch makes a
// new root screen, while the services and the store live on for the process.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/shell/AppEnvironment.h"
#include "platform/host/Host.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

platform::AppDefinition singleScreenApp(std::string name, AppEnvironment environment,
                                        std::function<std::shared_ptr<platform::ViewController>()> makeRootScreen);

}  // namespace velmora
