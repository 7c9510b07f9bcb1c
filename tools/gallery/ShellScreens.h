#pragma once
// The server list and the loading screen as apps of their own, for the gallery, its pages and
// UI flows (velmora-gallery --app servers | loading, or a flow with appId: servers | loading).
//
// "servers": the server list in a window; the launch starts the Dropbox session (the shared
// controller, on the app's settings; the local demo catalog by default), as the app's launch
// does. "loading": the loading screen inside a navigation controller, as the app's first
// window shows it, with a reachability controller and connectivity monitor made for each
// launch; when it finishes it hands over to a plain screen that reads "Loaded".
#include <functional>
#include <vector>

#include "app/remote/DropBoxFileManagementController.h"
#include "platform/host/Host.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

// `controller` null: the shared Dropbox controller.
platform::AppDefinition serversApp(velmora::DropBoxFileManagementController* controller = nullptr);
platform::AppDefinition loadingApp();

// The text of the screen the loading app hands over to.
inline constexpr const char* kHandedOverText = "Loaded";

// Pages of the PNG gallery: server cards (copy and success icons, an empty address) and the
// loading screen part-way.
std::vector<Page> shellPages();

}  // namespace gallery
