/*
 * Builds a catalog screen for one category on the app's shared services. It swaps in a
 * detail-screen maker that fills an EnhancementDetailViewController with the picked item, the
 * category and the favourite callback. catalogScreenApp wraps that screen as a single-screen app
 * named "velmora".
 */
#include "app/catalog/CatalogScreenApp.h"

#include "app/detail/EnhancementDetailViewController.h"
#include "app/shell/SingleScreenApp.h"

namespace velmora {

std::shared_ptr<ModulatedCollectionMappingScreen> makeCatalogScreen(EnhancementDetailScreenTypeEnum category) {
    auto services = ModulatedCollectionMappingScreen::Services::shared();
    services.makeDetailScreen = [](EnhancementDetailScreenTypeEnum screenType, const MainStruct& item,
                                   ModulatedCollectionMappingScreen::FavoriteCallback onFavoriteStatusChange) {
        auto detail = std::make_shared<EnhancementDetailViewController>();
        detail->screenType = screenType;
        detail->selectedItem = item;
        detail->onFavoriteStatusChangeCallback = std::move(onFavoriteStatusChange);
        return detail;
    };
    auto screen = std::make_shared<ModulatedCollectionMappingScreen>(std::move(services));
    screen->screenType = category;
    return screen;
}

platform::AppDefinition catalogScreenApp(EnhancementDetailScreenTypeEnum category, AppEnvironment environment) {
    // The factory captures only the category, so each call of it builds a fresh screen with its
    // own services.
    return singleScreenApp("velmora", std::move(environment), [category] { return makeCatalogScreen(category); });
}

}  // namespace velmora
