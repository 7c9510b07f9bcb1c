#pragma once
// The catalog screen as the app shows it: ModulatedCollectionMappingScreen on the app's shared
// services, opening EnhancementDetailViewController for a picked item. makeCatalogScreen is the
// velmora program's "--screen catalog"; catalogScreenApp shows it as an app of its own (the
// catalog's UI flows). Main thread only.
#include <memory>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/shell/AppEnvironment.h"
#include "platform/host/Host.h"

namespace velmora {

std::shared_ptr<ModulatedCollectionMappingScreen> makeCatalogScreen(EnhancementDetailScreenTypeEnum category);

platform::AppDefinition catalogScreenApp(EnhancementDetailScreenTypeEnum category, AppEnvironment environment);

}  // namespace velmora
