// app_tab_switch_bench: the tab bar over the four catalogs and the server list, on the phone at
// 3x, with stores of its own holding 60 items a category (each with its stored picture) and 30
// servers: milliseconds from a tab switch to its first frame drawn (the switch, layout and the
// frame, by one renderer kept across frames as a display keeps it), for a tab shown before
// (goal 16 ms) and for a tab shown for the first time (goal 50 ms). Between switches the run
// loop gets time to finish what a screen started (store reads, picture decoding), as between
// a person's taps. No network: the catalog address refuses connections.
//
// Usage: app_tab_switch_bench [runs]   (default 5; each run makes the tab bar anew)
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/data/ContentDatabase.h"
#include "app/data/ItemStoreService.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "bench/app/BenchSupport.h"
#include "platform/foundation/HeapRetention.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

using namespace benchsupport;
using namespace platform;
using namespace velmora;

namespace {

constexpr double kShownGoalMs = 16;
constexpr double kFirstShowingGoalMs = 50;

// A preview picture as the catalog stores them: a 600 x 400 PNG.
Data samplePicture() {
    Bitmap picture(600, 400);
    picture.clear(Color::rgba8(40, 60, 120));
    return picture.pngData();
}

void fillStores() {
    const char* words[] = {"Night", "Rally", "Drift", "Coastal", "Turbo", "Vintage", "Summer", "Neon"};
    const Data picture = samplePicture();
    int seed = 0;
    for (auto category : {EnhancementDetailScreenTypeEnum::mops, EnhancementDetailScreenTypeEnum::cars,
                          EnhancementDetailScreenTypeEnum::tracks, EnhancementDetailScreenTypeEnum::сartographic}) {
        std::vector<MainStruct> items;
        for (int i = 0; i < 60; ++i, ++seed) {
            MainStruct m;
            m.id = "item_" + std::to_string(seed);
            m.image = m.id.str() + ".png";
            m.title = std::string(words[i % 8]) + " Pack " + std::to_string(i);
            m.description = "About " + m.title;
            m.file = m.id.str() + ".zip";
            m.isLastAdded = i % 7 == 0;
            items.push_back(std::move(m));
        }
        itemStoreService(category).saveItems(items);
        for (const auto& item : items) itemStoreService(category).updateImageData(item.id.str(), picture, [] {});
    }
    std::vector<ServerENT> servers;
    for (int i = 0; i < 30; ++i)
        servers.push_back({"10001" + std::to_string(i), "Server " + std::to_string(i), "EU",
                           "10.0.0." + std::to_string(i) + ":9600"});
    ServerRealmManagerSharedImp::shared().saveServers(servers);
}

// Lets the main queue and the screens' background work run, with a little virtual time.
void idle(Window& window) {
    for (int i = 0; i < 5; ++i) {
        RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
        RunLoop::main().advance(seconds(0.1));
        window.layoutIfNeeded();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The screens' log lines (the failing picture downloads among them) stay out of the figures.
    LogCapture quiet(LogCapture::Echo::off);
    const BenchFolder bench("velmora-tab-bench");
    if (!bench.made()) return 1;
    const std::filesystem::path& folder = bench.path();
    ::setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
    ContentDatabase::useFile(folder / "default.db");
    retainFreedHeapMemory();  // as the app's host does
    RunLoop::main().useVirtualClock();
    const Device device = Device::phone();
    Device::setCurrent(device);
    auto remote = RemoteContentSettings::load(RemoteContentSettings::demoFile());
    if (!remote) return 1;
    remote->tokenEndpoint = "http://127.0.0.1:9/oauth2/token";
    remote->apiHost = remote->contentHost = "http://127.0.0.1:9";
    DropBoxFileManagementController::configureShared(*remote);
    fillStores();

    std::vector<double> shown, firstShowing, shownProcessor, firstShowingProcessor;
    for (int run = 0; run < runs; ++run) {
        auto controller = std::make_shared<GenAdvancedCustomTabBarControllerImplementation>();
        auto window = View::make<Window>(device);
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        Renderer renderer(window->scale());
        window->layoutIfNeeded();
        renderer.render(*window);
        idle(*window);
        renderer.render(*window);

        auto switchTo = [&](std::size_t tab, std::vector<double>& ms, std::vector<double>& processor) {
            const auto start = Clock::now();
            const double startProcessor = threadCpuMs();
            controller->selectTab(tab);
            window->layoutIfNeeded();
            renderer.render(*window);
            ms.push_back(msSince(start));
            processor.push_back(threadCpuMs() - startProcessor);
            idle(*window);
            renderer.render(*window);
        };
        for (std::size_t tab = 1; tab < GenAdvancedCustomTabBarControllerImplementation::kTabCount; ++tab)
            switchTo(tab, firstShowing, firstShowingProcessor);
        for (int round = 0; round < 2; ++round)
            for (std::size_t tab : {0, 2, 4, 1, 3}) switchTo(tab, shown, shownProcessor);

        window.reset();
        controller.reset();
        Application::shared().terminate();
        quiet.clear();
    }
    std::printf("tab switch to its first frame, phone at 3x, %d runs of 4 first showings and 10 switches:\n", runs);
    std::printf(
        "  a tab shown before:          %6.2f ms median, %6.2f ms worst; processor time %.2f ms (goal <= %.0f ms)\n",
        median(shown), worst(shown), median(shownProcessor), kShownGoalMs);
    std::printf(
        "  a tab shown the first time:  %6.2f ms median, %6.2f ms worst; processor time %.2f ms (goal <= %.0f ms)\n",
        median(firstShowing), worst(firstShowing), median(firstShowingProcessor), kFirstShowingGoalMs);
    return 0;
}
