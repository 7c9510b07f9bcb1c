#include "app/catalog/CatalogScreenApp.h"

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/remote/DropBoxFileManagementController.h"

using namespace platform;

namespace velmora {

namespace {

class CatalogSceneDelegate : public WindowSceneDelegate {
public:
    explicit CatalogSceneDelegate(EnhancementDetailScreenTypeEnum category) : category_(category) {}
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window_ = View::make<Window>(scene.shared_from_this());
        auto screen = std::make_shared<ModulatedCollectionMappingScreen>();
        screen->screenType = category_;
        window_->setRootViewController(screen);
        window_->makeKeyAndVisible();
    }

private:
    EnhancementDetailScreenTypeEnum category_;
    std::shared_ptr<Window> window_;
};

class CatalogAppDelegate : public ApplicationDelegate {
public:
    explicit CatalogAppDelegate(EnhancementDetailScreenTypeEnum category) : category_(category) {}
    bool didFinishLaunching(Application&) override {
        DropBoxFileManagementController::shared().refreshAccessToken();
        NetworkStatusMonitoringServiceImplementation::shared();
        return true;
    }
    SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
        auto category = category_;
        return {"Default Configuration", session.role,
                [category] { return std::make_shared<CatalogSceneDelegate>(category); }};
    }

private:
    EnhancementDetailScreenTypeEnum category_;
};

}  // namespace

AppDefinition catalogScreenApp(EnhancementDetailScreenTypeEnum category) {
    return {"catalog", [category] { return std::make_shared<CatalogAppDelegate>(category); }, {}};
}

}  // namespace velmora
