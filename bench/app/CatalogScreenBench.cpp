// The catalog screen with 10,000 stored items on the phone at 3x, in a store of its own (a
// temporary folder): milliseconds for an appearance (reading the store, filtering, laying out
// and drawing the first frame), beside its goal of 33 ms, and for one search keystroke over the
// 10,000 shown items (matching the titles and filling the drop-down), beside its goal of 4 ms.
// Each figure is printed as elapsed time and, in brackets, the CPU time the process spent on it
// (what it costs whatever else the machine runs meanwhile). The appearance is measured again
// with every item holding 36 KB of stored preview bytes, beside one listing of the store with
// those bytes (the screen read such a listing six times per appearance before it left the bytes
// in the store).
// No network: loads and picture downloads never answer.
// Usage: app_catalog_screen_bench [runs]
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/data/ContentDatabase.h"
#include "platform/foundation/HeapRetention.h"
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

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Pages the process touched for the first time (fresh memory is costly on some machines).
double minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Elapsed and CPU milliseconds of one piece of work.
struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> faults;

    template <class Work>
    void measure(Work&& work) {
        const auto start = Clock::now();
        const double cpuStart = processCpuMs();
        const double faultsStart = minorFaults();
        work();
        wall.push_back(msSince(start));
        cpu.push_back(processCpuMs() - cpuStart);
        faults.push_back(minorFaults() - faultsStart);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

ModulatedCollectionMappingScreen::Services offlineServices() {
    auto services = ModulatedCollectionMappingScreen::Services::shared();
    services.fetchContent = [](EnhancementDetailScreenTypeEnum, auto, auto) {};
    services.downloadPreviewImage = [](const std::string&, auto) {};
    services.connectivityMonitor = [] { return nullptr; };
    return services;
}

std::vector<MainStruct> benchItems(std::size_t previewBytes) {
    const char* words[] = {"Night", "Rally", "Drift", "Coastal", "Turbo", "Vintage", "Summer", "Neon"};
    const char* kinds[] = {"Track", "Sound Pack", "Livery", "Damage Model", "Crowd Pack"};
    std::mt19937 random(7);
    std::vector<MainStruct> items;
    for (int i = 0; i < 10000; ++i) {
        MainStruct m;
        m.id = "item_" + std::to_string(i);
        m.image = m.id.str() + ".png";
        m.title = std::string(words[i % 8]) + " " + kinds[i % 5] + " " + std::to_string(i);
        m.file = m.id.str() + ".zip";
        m.isLastAdded = i % 7 == 0;
        if (previewBytes) {
            Bytes bytes(previewBytes);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            m.imageData = Data(std::move(bytes));
        }
        items.push_back(std::move(m));
    }
    return items;
}

// Appearances of the screen over the current store; with `keystrokes`, searches after each.
Timing appear(int runs, Timing* keystrokes) {
    Timing appearance;
    for (int run = 0; run < runs; ++run) {
        std::shared_ptr<ModulatedCollectionMappingScreen> screen;
        std::shared_ptr<Window> window;
        appearance.measure([&] {
            screen = std::make_shared<ModulatedCollectionMappingScreen>(offlineServices());
            window = View::make<Window>(Device::phone());
            window->setRootViewController(screen);
            window->makeKeyAndVisible();
            window->layoutIfNeeded();
            Renderer renderer(window->scale());
            renderer.render(*window);
        });
        if (keystrokes)
            for (const char* text : {"a", "night", "track 99", "zzz"})
                keystrokes->measure([&] { screen->updateSearchResults(text); });
        window.reset();
        screen.reset();
        Application::shared().terminate();
    }
    return appearance;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    char pattern[] = "/tmp/velmora-catalog-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path folder = pattern;
    retainFreedHeapMemory();  // as the app's host does
    RunLoop::main().useVirtualClock();
    Device::setCurrent(Device::phone());

    ContentDatabase::useFile(folder / "default.db");
    itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems(benchItems(0));
    Timing keystroke;
    const Timing appearance = appear(runs, &keystroke);
    std::printf(
        "appearance with 10,000 stored items: %.2f ms median of %d [CPU %.2f ms, %.0f page faults] (goal <= 33 ms)\n",
        median(appearance.wall), runs, median(appearance.cpu), median(appearance.faults));
    std::printf(
        "search keystroke over 10,000 shown items: %.2f ms median, %.2f ms worst [CPU %.2f ms median, "
        "%.2f ms worst] (goal <= 4 ms)\n",
        median(keystroke.wall), worst(keystroke.wall), median(keystroke.cpu), worst(keystroke.cpu));

    ContentDatabase::useFile(folder / "with-previews.db");
    const std::size_t previewBytes = 36 * 1024;
    itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems(benchItems(previewBytes));
    const Timing withPreviews = appear(runs, nullptr);
    Timing listing;
    listing.measure([] { itemStoreService(EnhancementDetailScreenTypeEnum::mops).fetchAllItems(); });
    std::printf(
        "appearance with 10,000 stored items and %zu KB of preview bytes each: %.2f ms median [CPU %.2f ms] "
        "(goal <= 33 ms); one listing with the bytes: %.2f ms [CPU %.2f ms]\n",
        previewBytes / 1024, median(withPreviews.wall), median(withPreviews.cpu), listing.wall[0], listing.cpu[0]);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
