// The app at scale, on a demo catalog of 10,000 items per category served by the local catalog
// server, which this program starts on 127.0.0.1 (and stops). Each launch of the app is a
// process of its own (this program again, with --phase), on a data folder of its own:
//
// - first launch: the mods screen appears on an empty store; milliseconds until its grid shows
//   every item and its first frame is drawn (download, decode, merge into the store, first
//   frame), beside the same bytes fetched with libcurl and parsed by simdjson, bare;
// - second launch: the same screen on the store the first launch filled; its first frame;
// - memory: the whole tab bar; each of the five tabs visited, every grid scrolled to its end in
//   steps, its pictures arriving at each step; the resident and peak memory of the process
//   (goal: at most 300 MB);
// - sixty preview pictures asked for at once by a grid (a screen tall enough to show sixty
//   cards) through the app's loader, with its usual six connections per host and with one
//   (one after another), on a server that answers at once and on one that adds 20 ms.
//
// Usage: app_scale_bench [--items N] [--runs N] [--only launches|memory|previews]
#include <curl/curl.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/catalog/CatalogScreenApp.h"
#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "app/shell/ScreenAppearance.h"
#include "bench/app/BenchSupport.h"
#include "platform/foundation/HeapRetention.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/demo-catalog/DemoCatalog.h"

using namespace benchsupport;
using namespace platform;
using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAppKey = "scalebenchkey01";
constexpr const char* kAppSecret = "scalebenchsecret";
constexpr const char* kRefresh = "ScaleBenchRefreshToken00000000000000000000000000000000000000000001";
constexpr int kPictures = 60;
constexpr double kMemoryGoalMb = 300;
constexpr int kScrollSteps = 24;  // stops on the way to a grid's end, after the first

bool runMainLoopUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = Clock::now() + platform::seconds(seconds);
    while (Clock::now() < deadline)
        if (RunLoop::main().runUntil(condition, platform::seconds(0.005))) return true;
    return condition();
}

RemoteContentSettings settingsFor(const std::string& baseUrl) {
    RemoteContentSettings s;
    s.appKey = kAppKey;
    s.appSecret = kAppSecret;
    s.authorizationCode = "unused";
    s.fallbackRefreshToken = kRefresh;
    s.tokenEndpoint = baseUrl + "/oauth2/token";
    s.apiHost = baseUrl;
    s.contentHost = baseUrl;
    return s;
}

// A figure handed from a launch to this program: "figure NAME VALUE" on standard output.
void figure(const char* name, double value) {
    std::printf("figure %s %.3f\n", name, value);
    std::fflush(stdout);
}

// ---- One launch of the app (a process of its own)

struct Launch {
    std::string baseUrl;
    int items = 0;
    int connections = 6;
};

bool connectShared(const Launch& launch) {
    DropBoxFileManagementController::configureShared(settingsFor(launch.baseUrl));
    auto& controller = DropBoxFileManagementController::shared();
    controller.refreshAccessToken();
    return runMainLoopUntil([&] { return controller.isDropBoxInitialized(); }, 30);
}

// Items the grid shows (after its reloadData).
std::size_t shownItems(ModulatedCollectionMappingScreen& screen) {
    return std::size_t(std::max(0, screen.collectionView().numberOfItems(0)));
}

// Cards on screen, and how many of them show their picture.
std::pair<int, int> cardsWithPictures(ModulatedCollectionMappingScreen& screen) {
    int cards = 0, shown = 0;
    for (const auto& cell : screen.collectionView().visibleCells()) {
        auto* card = dynamic_cast<ReusableCollectionCellForBasicMainStructes*>(cell.get());
        if (!card) continue;
        ++cards;
        shown += card->modImage().image() != nullptr;
    }
    return {cards, shown};
}

// What the loading screen has done before any catalog screen shows, at every launch: a frame
// with the screen background and a title in the app's font (fontconfig's set-up, the
// background art).
void drawLoadingScreenFrame() {
    auto root = View::make<RootView>(Device::current());
    applyScreenBackground(*root);
    auto title = View::make<Label>();
    title->setText("Loading");
    title->setFont(AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle::bold24));
    title->setFrame({20, 400, 350, 40});
    root->addSubview(title);
    root->layoutIfNeeded();
    Renderer(root->scale()).render(*root);
}

// The mods screen in a window: appearance until every item is in the grid and a frame is drawn.
int firstFrameLaunch(const Launch& launch, const char* name) {
    if (!connectShared(launch)) return 1;
    drawLoadingScreenFrame();
    auto window = View::make<Window>(Device::current());
    auto screen = makeCatalogScreen(EnhancementDetailScreenTypeEnum::mops);
    Renderer renderer(window->scale());
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    if (!runMainLoopUntil([&] { return shownItems(*screen) >= std::size_t(launch.items); }, 120)) return 1;
    const double frameCpuStart = threadCpuMs();
    window->layoutIfNeeded();
    renderer.render(*window);
    figure(name, msSince(start));
    figure((std::string(name) + "-main-cpu").c_str(), threadCpuMs() - cpuStart);
    figure((std::string(name) + "-frame-cpu").c_str(), threadCpuMs() - frameCpuStart);
    return 0;
}

// The five tabs, each grid scrolled to its end in steps, pictures arriving at each step.
int memoryLaunch(const Launch& launch) {
    if (!connectShared(launch)) return 1;
    auto window = View::make<Window>(Device::current());
    auto tabs = std::make_shared<GenAdvancedCustomTabBarControllerImplementation>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    Renderer renderer(window->scale());
    auto frame = [&] {
        window->layoutIfNeeded();
        renderer.render(*window);
    };
    constexpr int kSteps = kScrollSteps;
    int pictures = 0;
    for (std::size_t tab = 0; tab < GenAdvancedCustomTabBarControllerImplementation::kTabCount; ++tab) {
        tabs->selectTab(tab);
        frame();
        auto screen = std::dynamic_pointer_cast<ModulatedCollectionMappingScreen>(tabs->viewControllers()[tab]);
        if (!screen) {
            auto servers = std::dynamic_pointer_cast<ServerCollectionScreenView>(tabs->viewControllers()[tab]);
            if (!servers || !runMainLoopUntil([&] { return !servers->servers().empty(); }, 60)) return 1;
            frame();
            figure(("memory-after-tab-" + std::to_string(tab)).c_str(), memoryMb("VmRSS"));
            continue;
        }
        if (!runMainLoopUntil([&] { return shownItems(*screen) >= std::size_t(launch.items); }, 120)) return 1;
        CollectionView& grid = screen->collectionView();
        for (int step = 0; step <= kSteps; ++step) {
            frame();
            const double end =
                std::max(0.0, grid.contentSize().height + grid.adjustedContentInset().bottom - grid.bounds().height());
            grid.setContentOffset({0, end * step / kSteps - grid.adjustedContentInset().top});
            frame();
            runMainLoopUntil(
                [&] {
                    auto [cards, shown] = cardsWithPictures(*screen);
                    return cards > 0 && shown == cards;
                },
                5);
            pictures += cardsWithPictures(*screen).second;
        }
        frame();
        figure(("memory-after-tab-" + std::to_string(tab)).c_str(), memoryMb("VmRSS"));
    }
    figure("memory-rss-mb", memoryMb("VmRSS"));
    figure("memory-peak-mb", memoryMb("VmHWM"));
    figure("memory-pictures", pictures);
    return 0;
}

// A grid tall enough for sixty cards: from the first frame of the loaded grid until every card
// shows its picture, through a loader with `connections` connections per host.
int previewsLaunch(const Launch& launch) {
    if (!connectShared(launch)) return 1;
    URLSessionConfiguration configuration;
    configuration.httpMaximumConnectionsPerHost = launch.connections;
    URLSession session(configuration);
    UserDefaults defaults(fs::path(std::getenv("VELMORA_DATA_DIR")) / "preview-defaults.json");
    DropBoxFileManagementController pictures(settingsFor(launch.baseUrl), defaults, session);
    pictures.refreshAccessToken();
    if (!runMainLoopUntil([&] { return pictures.isDropBoxInitialized(); }, 30)) return 1;

    auto services = ModulatedCollectionMappingScreen::Services::shared();
    services.downloadPreviewImage = [&pictures](const std::string& path,
                                                ModulatedCollectionMappingScreen::BytesCompletion completion) {
        pictures.downloadPreviewImage(path, std::move(completion));
    };
    auto screen = std::make_shared<ModulatedCollectionMappingScreen>(services);
    // Tall enough for thirty rows of two cards under the top bar, and no more.
    Device tall = Device::current();
    const Size card = ModulatedCollectionMappingScreen::itemSize(tall.screenSize.width, {0, 16, 0, 16}, 12, false);
    tall.screenSize.height = 260 + 30 * (card.height + 12);
    Device::setCurrent(tall);
    auto window = View::make<Window>(tall);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    // The clock starts when the grid has its items, before its first layout: that layout makes
    // the cards, and each asks for its picture.
    if (!runMainLoopUntil([&] { return shownItems(*screen) >= std::size_t(launch.items); }, 120)) return 1;
    const auto before = session.statistics();
    const auto start = Clock::now();
    window->layoutIfNeeded();
    auto [cards, ignored] = cardsWithPictures(*screen);
    (void)ignored;
    if (!runMainLoopUntil([&] { return cardsWithPictures(*screen).second == cards; }, 120)) return 1;
    figure("previews-ms", msSince(start));
    figure("previews-cards", cards);
    figure("previews-connections", double(session.statistics().connectionsOpened - before.connectionsOpened));
    return 0;
}

int runLaunch(const std::string& phase, const Launch& launch) {
    RunLoop::main();
    LogCapture quiet;
    Device::setCurrent(Device::phone());
    int status = 1;
    if (phase == "first-launch" || phase == "second-launch")
        status = firstFrameLaunch(launch, phase.c_str());
    else if (phase == "memory")
        status = memoryLaunch(launch);
    else if (phase == "previews")
        status = previewsLaunch(launch);
    Application::shared().terminate();
    std::fflush(stdout);
    // The shared services keep threads to the end of the process; leave without unwinding them.
    std::_Exit(status);
}

// ---- The program that starts the launches

struct Figures {
    std::map<std::string, double> values;
    bool ok = false;
    double rusageMaxMb = 0;
};

// Runs this program with `args`, in the data folder `data`; its figures.
Figures launchApp(const std::string& self, const std::vector<std::string>& args, const fs::path& data) {
    std::string command = "VELMORA_DATA_DIR='" + data.string() + "' '" + self + "'";
    for (const auto& a : args) command += " '" + a + "'";
    Figures out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[128];
        double value = 0;
        if (std::sscanf(line, "figure %127s %lf", name, &value) == 2) out.values[name] = value;
    }
    out.ok = ::pclose(pipe) == 0;
    return out;
}

struct CurlBody {
    std::string bytes;
    static size_t write(char* data, size_t size, size_t n, void* self) {
        static_cast<CurlBody*>(self)->bytes.append(data, size * n);
        return size * n;
    }
};

// An access token for the bench's app key, through the token route.
std::string accessToken(const std::string& baseUrl) {
    CURL* curl = curl_easy_init();
    CurlBody body;
    const std::string form = std::string("grant_type=refresh_token&refresh_token=") + kRefresh +
                             "&client_id=" + kAppKey + "&client_secret=" + kAppSecret;
    curl_easy_setopt(curl, CURLOPT_URL, (baseUrl + "/oauth2/token").c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlBody::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::string_view token;
    if (parser.parse(body.bytes).get(root) || root["access_token"].get(token)) return {};
    return std::string(token);
}

// The mods document fetched with libcurl (a connection of its own, as a first launch has) and
// parsed by simdjson; its bytes, or nothing.
std::optional<std::size_t> curlAndParse(const std::string& baseUrl, const std::string& token) {
    CURL* curl = curl_easy_init();
    CurlBody body;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    headers = curl_slist_append(headers, "Dropbox-API-Arg: {\"path\": \"/mods/content.json\"}");
    curl_easy_setopt(curl, CURLOPT_URL, (baseUrl + "/2/files/download").c_str());
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlBody::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200) return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body.bytes).get(root)) return std::nullopt;
    return body.bytes.size();
}

int runBench(const std::string& self, int items, int runs, const std::string& only) {
    const BenchFolder folder("velmora-scale-bench");
    if (!folder.made()) return 1;
    const fs::path& work = folder.path();

    democatalog::GeneratorOptions options;
    options.items = items;
    options.distinctPictures = kPictures;
    auto started = Clock::now();
    auto generated = democatalog::generateDemoCatalog(work / "catalog", options);
    if (!generated.ok) {
        std::fprintf(stderr, "cannot generate the catalog: %s\n", generated.error.c_str());
        return 1;
    }
    std::printf("demo catalog of %d items per category (%d pictures painted per category) in %.1f s\n", items,
                kPictures, msSince(started) / 1000);

    catalogserver::ServerSettings serverSettings;
    serverSettings.appKey = kAppKey;
    serverSettings.appSecret = kAppSecret;
    serverSettings.refreshTokens = {kRefresh};
    catalogserver::CatalogServer server(work / "catalog", serverSettings);
    if (!server.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot start the local catalog server\n");
        return 1;
    }
    const std::string url = server.baseUrl();
    const std::string count = std::to_string(items);
    auto launchArgs = [&](const char* phase, int connections = 6) {
        return std::vector<std::string>{"--phase", phase, "--server",      url,
                                        "--items", count, "--connections", std::to_string(connections)};
    };
    bool ok = true;

    auto wanted = [&](const char* part) { return only.empty() || only == part; };
    // First and second launch, each pair on a data folder of its own.
    std::vector<double> first, second, bare, firstCpu, secondCpu, firstFrameCpu, secondFrameCpu;
    const std::string token = accessToken(url);
    std::size_t documentBytes = 0;
    for (int run = 0; run < runs && wanted("launches"); ++run) {
        const fs::path data = work / ("launch-" + std::to_string(run));
        fs::create_directories(data);
        auto a = launchApp(self, launchArgs("first-launch"), data);
        auto b = launchApp(self, launchArgs("second-launch"), data);
        ok = ok && a.ok && b.ok;
        if (a.ok) {
            first.push_back(a.values["first-launch"]);
            firstCpu.push_back(a.values["first-launch-main-cpu"]);
            firstFrameCpu.push_back(a.values["first-launch-frame-cpu"]);
        }
        if (b.ok) {
            second.push_back(b.values["second-launch"]);
            secondCpu.push_back(b.values["second-launch-main-cpu"]);
            secondFrameCpu.push_back(b.values["second-launch-frame-cpu"]);
        }
        const auto start = Clock::now();
        auto parsed = curlAndParse(url, token);
        if (!parsed) ok = false;
        bare.push_back(msSince(start));
        documentBytes = parsed.value_or(0);
    }
    if (wanted("launches")) {
        std::printf("\nfirst launch, the mods document (%.1f MB, %d items) into the grid\n", documentBytes / 1e6,
                    items);
        std::printf("  (medians of %d; wall ms, then the main thread's cpu ms in all and for the first frame)\n", runs);
        std::printf("  download, decode, merge into the store, first frame  %9.1f   cpu %7.1f, frame %6.1f\n",
                    median(first), median(firstCpu), median(firstFrameCpu));
        std::printf("  the same bytes by libcurl, parsed by simdjson (bare) %9.1f   (the app takes %.1fx)\n",
                    median(bare), median(first) / median(bare));
        std::printf("second launch, the grid's first frame from the store     %9.1f   cpu %7.1f, frame %6.1f\n",
                    median(second), median(secondCpu), median(secondFrameCpu));
    }

    // Memory of the whole app.
    if (wanted("memory")) {
        const fs::path data = work / "memory";
        fs::create_directories(data);
        auto m = launchApp(self, launchArgs("memory"), data);
        ok = ok && m.ok;
        std::printf("\nmemory, five tabs visited, every grid scrolled to its end (%d stops, %.0f pictures shown)\n",
                    4 * (kScrollSteps + 1), m.values["memory-pictures"]);
        std::printf("  resident at the end %.0f MB, peak %.0f MB (goal <= %.0f MB): %s\n", m.values["memory-rss-mb"],
                    m.values["memory-peak-mb"], kMemoryGoalMb,
                    m.ok && m.values["memory-peak-mb"] <= kMemoryGoalMb ? "met" : "NOT met");
        std::printf("  resident after each tab:");
        for (int tab = 0; tab < 5; ++tab) std::printf(" %.0f", m.values["memory-after-tab-" + std::to_string(tab)]);
        std::printf(" MB\n");
    }

    // Sixty pictures asked for at once by a grid.
    if (wanted("previews"))
        std::printf("\n%d preview pictures asked for at once by a grid, through the app's loader\n", kPictures);
    for (int latency : {0, 20}) {
        if (!wanted("previews")) break;
        catalogserver::FaultSwitches faults;
        faults.latencyMs = latency;
        server.setFaults(faults);
        std::map<int, Figures> byConnections;
        for (int connections : {6, 1}) {
            const fs::path data = work / ("previews-" + std::to_string(latency) + "-" + std::to_string(connections));
            fs::create_directories(data);
            byConnections[connections] = launchApp(self, launchArgs("previews", connections), data);
            ok = ok && byConnections[connections].ok;
        }
        auto& parallel = byConnections[6].values;
        auto& serial = byConnections[1].values;
        std::printf(
            "  server latency %2d ms: %2.0f cards; 6 connections per host %7.1f ms (%.0f opened), "
            "one after another %7.1f ms; %.2fx\n",
            latency, parallel["previews-cards"], parallel["previews-ms"], parallel["previews-connections"],
            serial["previews-ms"], serial["previews-ms"] / parallel["previews-ms"]);
    }
    server.stop();
    if (!ok) std::fprintf(stderr, "a launch failed\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    retainFreedHeapMemory();  // as the app's host does
    int items = 10000, runs = 3;
    std::string phase, only;
    Launch launch;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--items")
            items = launch.items = std::max(1, std::atoi(value));
        else if (option == "--runs")
            runs = std::max(1, std::atoi(value));
        else if (option == "--only")
            only = value;
        else if (option == "--phase")
            phase = value;
        else if (option == "--server")
            launch.baseUrl = value;
        else if (option == "--connections")
            launch.connections = std::max(1, std::atoi(value));
        else {
            std::fprintf(stderr, "usage: app_scale_bench [--items N] [--runs N] [--only launches|memory|previews]\n");
            return 2;
        }
    }
    if (!phase.empty()) return runLaunch(phase, launch);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return runBench(self, items, runs, only);
}
