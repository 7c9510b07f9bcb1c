#pragma once
// The interactive gallery: an app whose tabs show the controls (buttons, text field, stack
// views, text view, tap gesture), a 1,000-item grid, a table, and modal presentation with the
// share sheet. It runs in a window or headless like the real app, and UI flows drive it
// (tools/gallery/flows). Its screens are also drawn as pages of the PNG gallery.
#include <vector>

#include "platform/host/Host.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

// The app, for hosts and flows ("gallery").
platform::AppDefinition kitGalleryApp();
// Pages of the PNG gallery: one per control screen.
std::vector<Page> kitPages();
// The PNG gallery's pages followed by kitPages(), the pieces' pages, connectivityPages() and
// shellPages().
std::vector<Page> allPages();
// Runs an interactive app with the host command line (see HostMain.h): "--app NAME" or a
// flow's appId chooses it (gallery, pieces, servers, loading); a bare --app selects the gallery.
int runKitApp(int argc, char** argv);
// True when the command line asks for the interactive app (host options such as --flow).
bool wantsKitApp(int argc, char** argv);

}  // namespace gallery
