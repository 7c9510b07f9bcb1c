// 60 preview pictures through temporary links, as the catalog grid asks for them: all at once
// beside one after another, on a server that answers at once and on one that adds 20 ms to
// every request (closer to a real network).
//
// Usage: remote_preview_bench [--pictures N] [--kb N]
#include <atomic>
#include <cstring>
#include <iostream>

#include "bench/remote/BenchCatalog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using namespace remotebench;

namespace {

std::string picturePath(int i) { return "/mods/preview-" + std::to_string(i) + ".png"; }

// Seconds for all pictures, or a negative number when one did not arrive.
double oneAfterAnother(velmora::DropBoxFileManagementController& c, int pictures) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pictures; ++i) {
        std::atomic<int> ok{-1};
        c.downloadPreviewImage(picturePath(i), [&](std::optional<platform::Data> d) { ok = d ? 1 : 0; });
        if (!runMainLoopUntil([&] { return ok >= 0; }, 60) || ok == 0) return -1;
    }
    return secondsSince(start);
}

double allAtOnce(velmora::DropBoxFileManagementController& c, int pictures) {
    std::atomic<int> arrived{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pictures; ++i)
        c.downloadPreviewImage(picturePath(i), [&](std::optional<platform::Data> d) {
            if (!d) ++failed;
            ++arrived;
        });
    if (!runMainLoopUntil([&] { return arrived == pictures; }, 120) || failed > 0) return -1;
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    int pictures = 60;
    std::size_t kb = 150;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pictures") == 0) pictures = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--kb") == 0) kb = std::stoul(argv[i + 1]);
    }
    platform::RunLoop::main();
    platform::LogCapture quiet;
    BenchCatalog catalog;
    for (int i = 0; i < pictures; ++i) catalog.writeFile(picturePath(i), kb * 1024, static_cast<std::uint32_t>(i));
    if (!catalog.start()) {
        std::cerr << "cannot start the local catalog server\n";
        return 1;
    }
    platform::UserDefaults defaults(catalog.root().parent_path() /
                                    (catalog.root().filename().string() + "-defaults.json"));
    std::printf("%d preview pictures of %zu KiB through temporary links\n", pictures, kb);
    for (int latency : {0, 20}) {
        catalogserver::FaultSwitches faults;
        faults.latencyMs = latency;
        catalog.server().setFaults(faults);
        platform::URLSession session;
        auto controller = connectedController(catalog, session, defaults);
        if (!controller) {
            std::cerr << "no access token from the local catalog server\n";
            return 1;
        }
        allAtOnce(*controller, std::min(pictures, 6));  // warm connections
        const double sequential = oneAfterAnother(*controller, pictures);
        const double concurrent = allAtOnce(*controller, pictures);
        if (sequential < 0 || concurrent < 0) {
            std::cerr << "a picture did not arrive\n";
            return 1;
        }
        std::printf("server latency %2d ms: one after another %.3f s, all at once %.3f s, ratio %.2f x\n", latency,
                    sequential, concurrent, sequential / concurrent);
    }
    return 0;
}
