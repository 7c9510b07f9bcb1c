#pragma once
// The server list and the loading screen as apps of their own, for the gallery, its pages and
// in-process tests (velmora-gallery --app servers | loading).
//
// "servers": the server list in a window; the launch starts the Dropbox session (the shared
// controller, on the app's settings; the local demo catalog by default), as the app's launch
// does. "loading": the loading screen inside a navigation controller, as the app's first
// window shows it, with a reachability controller and connectivity monitor made for each
// launch; when it finishes it hands over to the server list (until the tab bar takes its place).
#include <functional>
#include <vector>

#include "app/remote/DropBoxFileManagementController.h"
#include "platform/host/Host.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

// `controller` null: the shared Dropbox controller.
platform::AppDefinition serversApp(velmora::DropBoxFileManagementController* controller = nullptr);
platform::AppDefinition loadingApp(velmora::DropBoxFileManagementController* controller = nullptr);

// Pages of the PNG gallery: server cards (copy and success icons, an empty address) and the
// loading screen part-way.
std::vector<Page> shellPages();

}  // namespace gallery
