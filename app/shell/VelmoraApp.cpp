/*
 * Builds the full app's definition. One factory makes an AppDelegate, and the other picks the
 * scene delegate.
 */
#include "app/shell/VelmoraApp.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/SceneDelegate.h"
#include "app/shell/SceneManifest.h"
#include "platform/foundation/Log.h"

namespace velmora {

platform::AppDefinition velmoraApp(AppEnvironment environment, std::shared_ptr<LaunchServices> services) {
    return {"velmora",
            [environment = std::move(environment), services = std::move(services)] {
                // Every AppDelegate made shares the one LaunchServices object, because only the
                // shared_ptr is copied.
                return std::make_shared<AppDelegate>(environment, services);
            },
            []() -> std::shared_ptr<platform::WindowSceneDelegate> {
                std::string why;
                // The manifest lookup repeats for every scene delegate made. If it gives no
                // factory, whatever it wrote into why is quoted in the log.
                if (auto factory = sceneDelegateFromManifest("Default Configuration", &why)) return (*factory)();
                platform::log("Scene manifest not used (" + why + "); the scene gets SceneDelegate");
                return std::make_shared<SceneDelegate>();
            }};
}

}  // namespace velmora
