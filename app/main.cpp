// velmora: the app. Without --screen it launches whole: the loading screen, then the tab bar
// over the four catalogs and the server list. With --screen it shows one screen by itself, on
// the app's real services (the Dropbox session and content loading, the stores, the
// connectivity monitor):
//
//   velmora [host options]
//   velmora --screen detail --category mops|cars|tracks|maps --item ID [host options]
//   velmora --screen catalog --category mops|cars|tracks|maps [host options]
//   velmora --screen tabs [host options]      (the tab bar over the four catalogs and the servers)
//   velmora --screen servers [host options]
//   velmora --screen loading [host options]    (the loading screen, then the tab bar)
//
// Host options as for every program that shows an app (platform/host/HostMain.h): --window,
// --headless, --device phone|tablet, --locale CODE, --flow FILE, --out DIR,
// --dump-view-tree FILE, --screenshot FILE, --seconds N, --tracking allow|deny|ask. The settings
// file and the data folder come from VELMORA_SETTINGS and VELMORA_DATA_DIR (see
// app/shell/AppEnvironment.h). The whole app also starts the attribution SDK and, 2 s after
// launch, the push set-up and the tracking request (SdkLaunchServices), on the push and
// attribution service the settings name. One velmora runs per data folder: a second one on the
// same folder says so and exits with status 1.
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalog/CatalogScreenApp.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/detail/DetailScreenHost.h"
#include "app/detail/DownloadedArchiveFile.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/shell/IntricateProgressLoaderViewController.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/DataFolderLock.h"
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "app/shell/LaunchServices.h"
#include "app/shell/SingleScreenApp.h"
#include "app/shell/VelmoraApp.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/host/HostMain.h"
#include "platform/ui/kit/NavigationController.h"

namespace {

using velmora::EnhancementDetailScreenTypeEnum;

// What the command line says about the screen to show.
struct ScreenArguments {
    std::optional<EnhancementDetailScreenTypeEnum> category;
    std::optional<std::string> item;
};

using RootScreenFactory = std::function<std::shared_ptr<platform::ViewController>()>;

// One entry per screen the program can show. `make` checks the arguments and returns the
// factory of the window's root screen, or nothing after a line on `err`.
struct ScreenEntry {
    std::string_view name;
    std::string_view arguments;
    std::function<std::optional<RootScreenFactory>(const ScreenArguments&, std::ostream& err)> make;
};

bool requireCategory(const ScreenArguments& arguments, std::ostream& err) {
    if (!arguments.category) err << "velmora: this screen needs --category mops|cars|tracks|maps\n";
    return arguments.category.has_value();
}

const std::vector<ScreenEntry>& screens() {
    static const std::vector<ScreenEntry> all = {
        {"detail", "--category mops|cars|tracks|maps --item ID",
         [](const ScreenArguments& a, std::ostream& err) -> std::optional<RootScreenFactory> {
             if (!requireCategory(a, err)) return std::nullopt;
             if (!a.item || a.item->empty()) {
                 err << "velmora: the detail screen needs --item ID\n";
                 return std::nullopt;
             }
             return [category = *a.category, item = *a.item] {
                 return std::make_shared<velmora::DetailScreenHost>(category, item);
             };
         }},
        {"catalog", "--category mops|cars|tracks|maps",
         [](const ScreenArguments& a, std::ostream& err) -> std::optional<RootScreenFactory> {
             if (!requireCategory(a, err)) return std::nullopt;
             return [category = *a.category] { return velmora::makeCatalogScreen(category); };
         }},
        {"tabs", "",
         [](const ScreenArguments&, std::ostream&) -> std::optional<RootScreenFactory> {
             return [] { return std::make_shared<velmora::GenAdvancedCustomTabBarControllerImplementation>(); };
         }},
        {"servers", "",
         [](const ScreenArguments&, std::ostream&) -> std::optional<RootScreenFactory> {
             return [] { return std::make_shared<velmora::ServerCollectionScreenView>(); };
         }},
        // As the first window shows it: inside a navigation controller, handing over to the tab bar.
        {"loading", "",
         [](const ScreenArguments&, std::ostream&) -> std::optional<RootScreenFactory> {
             return [] {
                 return std::make_shared<platform::NavigationController>(
                     std::make_shared<velmora::IntricateProgressLoaderViewController>(
                         [] { return std::make_shared<velmora::GenAdvancedCustomTabBarControllerImplementation>(); }));
             };
         }},
    };
    return all;
}

void printUsage(std::ostream& out) {
    out << "usage:\n  velmora [host options]\n";
    for (const auto& screen : screens())
        out << "  velmora --screen " << screen.name << " " << screen.arguments << " [host options]\n";
    out << "host options: [--window|--headless] [--device phone|tablet] [--locale CODE] [--flow FILE] [--out DIR]\n"
           "              [--dump-view-tree FILE] [--screenshot FILE] [--seconds N] [--tracking allow|deny|ask]\n";
}

// "mops" (the category's own name) or the plain names the tools use.
std::optional<EnhancementDetailScreenTypeEnum> categoryArgument(std::string_view text) {
    if (text == "mops") return EnhancementDetailScreenTypeEnum::mops;
    return velmora::categoryNamed(text);
}

// The data folder's lock, held for the rest of the process; nothing, after a line on `err`,
// when another velmora holds it. With the lock taken, the archive files that runs killed in
// the middle of a download left unfinished are swept away.
std::optional<velmora::DataFolderLock> lockDataFolder(std::ostream& err) {
    const auto folder = platform::userDataDirectory();
    velmora::DataFolderLock::Refusal refusal;
    auto lock = velmora::DataFolderLock::acquire(folder, &refusal);
    if (!lock) {
        err << "velmora: " << refusal.message(folder) << "\n";
        return lock;
    }
    if (const int removed = velmora::DownloadedArchiveFile::sweepLeftTemporaries())
        platform::log("Removed " + std::to_string(removed) + " unfinished archive file(s) of an earlier run");
    return lock;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> screenName;
    ScreenArguments arguments;
    std::vector<char*> hostArguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(std::cout);
            return 0;
        }
        const bool ours = a == "--screen" || a == "--category" || a == "--item";
        if (!ours) {
            hostArguments.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "velmora: " << a << " needs a value\n";
            printUsage(std::cerr);
            return 2;
        }
        const std::string value = argv[++i];
        if (a == "--screen") {
            screenName = value;
        } else if (a == "--item") {
            arguments.item = value;
        } else if (!(arguments.category = categoryArgument(value))) {
            std::cerr << "velmora: unknown category \"" << value << "\" (mops, cars, tracks or maps)\n";
            return 2;
        }
    }
    if (!screenName) {
        const auto lock = lockDataFolder(std::cerr);
        if (!lock) return 1;
        auto environment = velmora::AppEnvironment::prepare(std::cerr);
        if (!environment) return 1;
        hostArguments.push_back(nullptr);
        return platform::hostMain(static_cast<int>(hostArguments.size()) - 1, hostArguments.data(),
                                  velmora::velmoraApp(*environment, std::make_shared<velmora::SdkLaunchServices>()));
    }
    const ScreenEntry* entry = nullptr;
    for (const auto& screen : screens())
        if (screen.name == *screenName) entry = &screen;
    if (!entry) {
        std::cerr << "velmora: unknown screen \"" << *screenName << "\"\n";
        printUsage(std::cerr);
        return 2;
    }
    auto makeRoot = entry->make(arguments, std::cerr);
    if (!makeRoot) return 2;
    const auto lock = lockDataFolder(std::cerr);
    if (!lock) return 1;
    auto environment = velmora::AppEnvironment::prepare(std::cerr);
    if (!environment) return 1;

    hostArguments.push_back(nullptr);
    return platform::hostMain(static_cast<int>(hostArguments.size()) - 1, hostArguments.data(),
                              velmora::singleScreenApp("velmora", *environment, *makeRoot));
}
