#pragma once
// What the catalog screen's benchmarks share: the screen offline, the items of their stores and
// the screen shown alone in a phone window.
#include <memory>
#include <string>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "platform/ui/kit/Window.h"

namespace benchsupport {

// The screen's services with loads and picture downloads that never answer.
velmora::ModulatedCollectionMappingScreen::Services offlineServices();

// The words of the items' titles: one of kTitleWords, one of kTitleKinds and the number.
inline constexpr const char* kTitleWords[] = {"Night", "Rally",   "Drift",  "Coastal",
                                              "Turbo", "Vintage", "Summer", "Neon"};
inline constexpr const char* kTitleKinds[] = {"Track", "Sound Pack", "Livery", "Damage Model", "Crowd Pack"};
// Item `i` of a benchmark's store: "item_<i>" with its picture "item_<i>.png" and its archive
// "item_<i>.zip", titled by the words above; every seventh item is marked as last added.
velmora::MainStruct benchItem(int i);

// A catalog screen (offline) shown alone in a phone window; the application's state is ended
// with it.
struct ShownCatalogScreen {
    std::shared_ptr<velmora::ModulatedCollectionMappingScreen> screen;
    std::shared_ptr<platform::Window> window;

    ShownCatalogScreen();
    ~ShownCatalogScreen();
    ShownCatalogScreen(const ShownCatalogScreen&) = delete;
    ShownCatalogScreen& operator=(const ShownCatalogScreen&) = delete;
};

}  // namespace benchsupport
