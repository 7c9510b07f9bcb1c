#pragma once
// The catalog screen of one category as an app of its own, on the app's real services (the
// settings file and the data folder as the rest of the app finds them): at launch the Dropbox
// session starts its token request and the connectivity monitor its polls, as at the full app's
// start-up; the window shows the one screen. For `velmora --screen catalog` and the catalog's
// UI flows. Main thread only.
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "platform/host/Host.h"

namespace velmora {

platform::AppDefinition catalogScreenApp(EnhancementDetailScreenTypeEnum category);

}  // namespace velmora
