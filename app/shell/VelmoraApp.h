#pragma once
// The whole app as hosts launch it: AppDelegate with the launch services, and the scene
// delegate class that the scene manifest of Velmora.app/Info.plist names for the configuration
// "Default Configuration", looked up at launch. When the manifest cannot be used, the log says
// why and SceneDelegate serves. Main thread only.
#include <memory>

#include "app/shell/AppEnvironment.h"
#include "app/shell/LaunchServices.h"
#include "platform/host/Host.h"

namespace velmora {

platform::AppDefinition velmoraApp(AppEnvironment environment, std::shared_ptr<LaunchServices> services);

}  // namespace velmora
