/*
 * Builds the catalog screen's benchmark fixtures: offline services, items generated from their
 * index alone, and a screen in a key phone window whose destruction also terminates the shared
 * application.
 */
#include "bench/app/CatalogBench.h"

#include "platform/ui/kit/Application.h"

namespace benchsupport {

using namespace platform;
using namespace velmora;

ModulatedCollectionMappingScreen::Services offlineServices() {
    auto services = ModulatedCollectionMappingScreen::Services::shared();
    // The fetch and download callbacks drop every request, so no completion ever reaches the
    // screen.
    services.fetchContent = [](EnhancementDetailScreenTypeEnum, auto, auto) {};
    services.downloadPreviewImage = [](const std::string&, auto) {};
    services.connectivityMonitor = [] { return nullptr; };
    return services;
}

MainStruct benchItem(int i) {
    MainStruct m;
    m.id = "item_" + std::to_string(i);
    m.image = m.id.str() + ".png";
    // For example, i = 13 gives kTitleWords[5] and kTitleKinds[3], so the title is "Vintage Damage
    // Model 13".
    m.title = std::string(kTitleWords[i % 8]) + " " + kTitleKinds[i % 5] + " " + std::to_string(i);
    m.file = m.id.str() + ".zip";
    m.isLastAdded = i % 7 == 0;
    return m;
}

ShownCatalogScreen::ShownCatalogScreen() {
    screen = std::make_shared<ModulatedCollectionMappingScreen>(offlineServices());
    window = View::make<Window>(Device::phone());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
}

ShownCatalogScreen::~ShownCatalogScreen() {
    window.reset();
    screen.reset();
    Application::shared().terminate();
}

}  // namespace benchsupport
