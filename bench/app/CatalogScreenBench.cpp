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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "app/data/ContentDatabase.h"
#include "bench/app/BenchSupport.h"
#include "bench/app/CatalogBench.h"
#include "platform/foundation/HeapRetention.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"

using namespace benchsupport;
using namespace platform;
using namespace velmora;

namespace {

std::vector<MainStruct> benchItems(std::size_t previewBytes) {
    std::mt19937 random(7);
    std::vector<MainStruct> items;
    for (int i = 0; i < 10000; ++i) {
        MainStruct m = benchItem(i);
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
        std::optional<ShownCatalogScreen> shown;
        appearance.measure([&] {
            shown.emplace();
            shown->window->layoutIfNeeded();
            Renderer renderer(shown->window->scale());
            renderer.render(*shown->window);
        });
        if (keystrokes)
            for (const char* text : {"a", "night", "track 99", "zzz"})
                keystrokes->measure([&] { shown->screen->updateSearchResults(text); });
        shown.reset();
    }
    return appearance;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const BenchFolder bench("velmora-catalog-bench");
    if (!bench.made()) return 1;
    const std::filesystem::path& folder = bench.path();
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
    return 0;
}
