// The catalog screen with 10,000 stored items on the phone at 3x, in a store of its own (a
// temporary folder): milliseconds for an appearance (reading the store, filtering, laying out
// and drawing the first frame), beside its goal of 33 ms, and for one search keystroke over the
// 10,000 shown items (matching the titles and filling the drop-down), beside its goal of 4 ms.
// No network: loads and picture downloads never answer.
// Usage: app_catalog_screen_bench [runs]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/data/ContentDatabase.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ModulatedCollectionMappingScreen::Services offlineServices() {
    auto services = ModulatedCollectionMappingScreen::Services::shared();
    services.fetchContent = [](EnhancementDetailScreenTypeEnum, auto, auto) {};
    services.downloadPreviewImage = [](const std::string&, auto) {};
    services.connectivityMonitor = [] { return nullptr; };
    return services;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    char pattern[] = "/tmp/velmora-catalog-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path folder = pattern;
    ContentDatabase::useFile(folder / "default.db");
    RunLoop::main().useVirtualClock();
    Device::setCurrent(Device::phone());

    const char* words[] = {"Night", "Rally", "Drift", "Coastal", "Turbo", "Vintage", "Summer", "Neon"};
    const char* kinds[] = {"Track", "Sound Pack", "Livery", "Damage Model", "Crowd Pack"};
    std::vector<MainStruct> items;
    for (int i = 0; i < 10000; ++i) {
        MainStruct m;
        m.id = "item_" + std::to_string(i);
        m.image = m.id.str() + ".png";
        m.title = std::string(words[i % 8]) + " " + kinds[i % 5] + " " + std::to_string(i);
        m.file = m.id.str() + ".zip";
        m.isLastAdded = i % 7 == 0;
        items.push_back(std::move(m));
    }
    itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems(items);

    std::vector<double> appearance, keystroke;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto screen = std::make_shared<ModulatedCollectionMappingScreen>(offlineServices());
        auto window = View::make<Window>(Device::phone());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        Renderer renderer(window->scale());
        renderer.render(*window);
        appearance.push_back(msSince(start));

        for (const char* text : {"a", "night", "track 99", "zzz"}) {
            start = Clock::now();
            screen->updateSearchResults(text);
            keystroke.push_back(msSince(start));
        }
        window.reset();
        screen.reset();
        Application::shared().terminate();
    }
    std::printf("appearance with 10,000 stored items: %.2f ms median of %d (goal <= 33 ms)\n", median(appearance),
                runs);
    std::printf("search keystroke over 10,000 shown items: %.2f ms median, %.2f ms worst (goal <= 4 ms)\n",
                median(keystroke), *std::max_element(keystroke.begin(), keystroke.end()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
