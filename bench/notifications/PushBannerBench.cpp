// Prints the time from a publisher's send to the banner on the app's window, on loopback, for
// plain pushes and for mutable pushes that Orvessa rewrites (a process started per push):
// median, 90th percentile and worst of N sends each (goal with Orvessa: a median of at most
// 100 ms).
//
//   push_banner_bench [N]      (N = 40 by default)
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/notifications/RemoteNotificationCenter.h"
#include "platform/notifications/RemoteNotificationDelegate.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/ViewController.h"
#include "platform/ui/kit/Window.h"
#include "tools/push-service/PublisherClient.h"
#include "tools/push-service/PushService.h"

using namespace platform;

namespace {

// Given both to the service settings and to the PublisherClient; sends are made with it.
constexpr const char* kSecret = "bench-publisher-secret-0123456789";
// The app registers under this code and each send addresses it.
constexpr const char* kAppCode = "7E21A-04C9F";

// Records only that registration succeeded; a failed registration ends the process with status 1,
// and a notification handed to the app completes at once with noData.
struct BenchDelegate : ApplicationDelegate, RemoteNotificationApplicationDelegate {
    bool registered = false;
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data&) override { registered = true; }
    void didFailToRegisterForRemoteNotificationsWithError(Application&, const Error& error) override {
        std::fprintf(stderr, "registration failed: %s\n", error.description().c_str());
        std::exit(1);
    }
    void didReceiveRemoteNotification(Application&, const NotificationUserInfo&,
                                      std::function<void(BackgroundFetchResult)> completion) override {
        completion(BackgroundFetchResult::noData);
    }
};

// When the scene connects, makes a key, visible window with a plain ViewController; the field
// keeps it alive for as long as this delegate.
struct Scene : WindowSceneDelegate {
    std::shared_ptr<Window> window;
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window = View::make<Window>(scene.shared_from_this());
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
    }
};

// Runs the main run loop in slices of at most 5 ms until the condition holds; false after 30 s of
// wall time, checked between slices.
bool waitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        RunLoop::main().runUntil(condition, seconds(0.005));
    }
    return true;
}

// Sorts its own copy; a quantile is index q * size rounded down and clamped to the last, so with
// 40 sends the median is index 20 and p90 index 36.
void report(const char* label, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
    std::printf("%-34s median %7.1f ms   p90 %7.1f ms   worst %7.1f ms   (%zu sends)\n", label, at(0.5), at(0.9),
                ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    // At least 1, so report never gets an empty list; a non-numeric argument gives 0 and becomes
    // 1.
    int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    // The process id in the name keeps concurrent runs apart; the folder is removed at the end.
    auto dir = std::filesystem::temp_directory_path() / ("velmora-push-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("VELMORA_DATA_DIR", (dir / "data").c_str(), 1);

    pushservice::PushSettings settings;
    settings.publisherSecret = kSecret;
    pushservice::PushService service(dir / "service", settings);
    std::string error;
    // Port 0 lets the service take a free port; service.port() gives it to the publisher below.
    if (!service.start("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    RemoteNotificationCenter::Configuration configuration;
    configuration.appBundle = VELMORA_BINARY_DIR "/Velmora.app";
    configuration.extensionTimeLimit = seconds(5);
    RemoteNotificationCenter::shared().setConfiguration(configuration);

    auto delegate = std::make_shared<BenchDelegate>();
    HeadlessHost host;
    host.launch({"push-bench", [&] { return delegate; }, [] { return std::make_shared<Scene>(); }}, Device::current());
    RemoteNotificationCenter::shared().registerForRemoteNotifications({service.baseUrl(), kAppCode, "Velmora"});
    // Sends begin only after both the token callback and the connection.
    if (!waitFor([&] { return delegate->registered && RemoteNotificationCenter::shared().isConnected(); })) {
        std::fprintf(stderr, "the app did not connect\n");
        return 1;
    }

    pushservice::PublisherClient publisher({"127.0.0.1", service.port()}, kSecret);
    auto measure = [&](bool isMutable) {
        std::vector<double> ms;
        for (int i = 0; i < n; ++i) {
            // A new banner shows as growth of this count, and the last entry is then taken as this
            // push's banner.
            size_t before = RemoteNotificationCenter::shared().presented().size();
            nlohmann::json aps = {{"alert", {{"title", "Lap record"}, {"body", "Lap " + std::to_string(i)}}}};
            // Marks the push for rewriting by Orvessa; the check below expects its rewritten
            // title.
            if (isMutable) aps["mutable-content"] = 1;
            auto sent = std::chrono::steady_clock::now();
            if (publisher.send(kAppCode, "", {{"aps", aps}}).status != 200) {
                std::fprintf(stderr, "send failed\n");
                std::exit(1);
            }
            // A push not shown within waitFor's 30 s ends the run with status 1.
            if (!waitFor([&] { return RemoteNotificationCenter::shared().presented().size() > before; })) {
                std::fprintf(stderr, "push %d never shown\n", i);
                std::exit(1);
            }
            const auto& shown = RemoteNotificationCenter::shared().presented().back();
            // A title other than the rewritten one ends the run, printing the extension failure
            // the banner records.
            if (isMutable && shown.title != "Lap record [modified]") {
                std::fprintf(stderr, "Orvessa did not rewrite the title: %s\n", shown.extensionFailure.c_str());
                std::exit(1);
            }
            // Measured from just before the send to the banner's shownAt, so the publisher's
            // request is included.
            ms.push_back(std::chrono::duration<double, std::milli>(shown.shownAt - sent).count());
        }
        return ms;
    };
    // Untimed pass whose figures are thrown away.
    measure(false);  // warm-up: connections and caches
    report("send -> banner, plain push", measure(false));
    report("send -> banner, through Orvessa", measure(true));

    // Teardown: the app ends first, then the notification center is reset, then the service stops
    // and the folder is removed.
    Application::shared().terminate();
    RemoteNotificationCenter::shared().reset();
    service.stop();
    std::filesystem::remove_all(dir);
    return 0;
}
