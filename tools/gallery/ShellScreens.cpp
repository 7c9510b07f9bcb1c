/*
 * Builds two single-screen apps and two gallery pages from the shell's screens. serversApp and
 * loadingApp each return an AppDefinition whose factory makes a OneScreenAppDelegate. At launch
 * that delegate refreshes the session's access token, and for each connecting scene it hands back
 * a OneWindowScene that creates a window and installs the root controller built by the factory.
 * sessionOf resolves the DropBoxFileManagementController at every call, so a null pointer falls
 * back to the shared controller. The gallery pages draw straight into a RootView, and any
 * controller made for a page is kept in a static list so its view outlives the build call.
 */
#include "tools/gallery/ShellScreens.h"

#include "app/connectivity/NetworkAlertDisplayManager.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/servers/ServerCustomCell.h"
#include "app/shell/AppColors.h"
#include "app/shell/IntricateProgressLoaderViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkReachabilityMonitor.h"
#include "platform/ui/Device.h"
#include "platform/ui/kit/NavigationController.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace gallery {

namespace {

using velmora::IntricateProgressLoaderViewController;
using velmora::NetworkStatusMonitoringServiceImplementation;
using velmora::ReachabilityContollerForInternetObservering;

// Scene delegate that owns one window. The root controller is made only when the scene connects,
// so each connection gets whatever the factory builds at that moment.
class OneWindowScene : public WindowSceneDelegate {
public:
    explicit OneWindowScene(std::function<std::shared_ptr<ViewController>()> makeRoot)
        : makeRoot_(std::move(makeRoot)) {}
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        // The window is stored in window_, so it lives as long as this scene delegate.
        window_ = View::make<Window>(scene.shared_from_this());
        // The root controller is installed before the window is made key and visible, so the
        // window already has content the first time it shows.
        window_->setRootViewController(makeRoot_());
        window_->makeKeyAndVisible();
    }

private:
    std::function<std::shared_ptr<ViewController>()> makeRoot_;
    std::shared_ptr<Window> window_;
};

class OneScreenAppDelegate : public ApplicationDelegate {
public:
    OneScreenAppDelegate(std::function<void()> launching, std::function<std::shared_ptr<ViewController>()> makeRoot)
        : launching_(std::move(launching)), makeRoot_(std::move(makeRoot)) {}
    // An empty launching function is skipped, and the launch always reports success.
    bool didFinishLaunching(Application&) override {
        if (launching_) launching_();
        return true;
    }
    // Each connecting session gets its own OneWindowScene. The session's role is passed through
    // unchanged under a fixed configuration name.
    SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
        // The factory is copied by value instead of reaching it through this, so the returned
        // scene factory does not depend on this delegate staying alive.
        auto makeRoot = makeRoot_;
        return {"Default Configuration", session.role,
                [makeRoot] { return std::make_shared<OneWindowScene>(makeRoot); }};
    }

private:
    std::function<void()> launching_;
    std::function<std::shared_ptr<ViewController>()> makeRoot_;
};

// A loading screen with connectivity pieces of its own, so that each launch starts afresh.
std::shared_ptr<IntricateProgressLoaderViewController> makeLoadingScreen(
    IntricateProgressLoaderViewController::NextScreenFactory makeNextScreen) {
    // The reachability controller observes the default route, with the main queue passed to its
    // monitor, and uses the shared alert display manager.
    auto reachability = std::make_shared<ReachabilityContollerForInternetObservering>(
        NetworkReachabilityMonitor::forDefaultRoute(DispatchQueue::main()),
        velmora::NetworkAlertDisplayManager::shared());
    // Built with the default-route reader and a callback that does nothing.
    auto monitor = NetworkStatusMonitoringServiceImplementation::make(
        &NetworkStatusMonitoringServiceImplementation::readDefaultRouteReachability, [] {});
    // The monitor accessor captures the shared_ptr by value. The monitor therefore lives as long
    // as the loader keeps that accessor, and every call returns the same instance.
    return std::make_shared<IntricateProgressLoaderViewController>(
        std::move(makeNextScreen), reachability,
        [monitor]() -> NetworkStatusMonitoringServiceImplementation& { return *monitor; });
}

// The given controller, else the shared one.
std::function<velmora::DropBoxFileManagementController&()> sessionOf(
    velmora::DropBoxFileManagementController* controller) {
    // Only the raw pointer is captured, so a non-null controller must outlive every call of the
    // returned function. A null pointer defers to shared() at each call, not once.
    return [controller]() -> velmora::DropBoxFileManagementController& {
        return controller ? *controller : velmora::DropBoxFileManagementController::shared();
    };
}

}  // namespace

// App named "servers". Its launch refreshes the access token, and each scene's root is a
// ServerCollectionScreenView bound to the session.
AppDefinition serversApp(velmora::DropBoxFileManagementController* controller) {
    return {"servers",
            [controller] {
                // Resolved inside the delegate factory, so every delegate gets its own accessor
                // over the same controller pointer.
                auto session = sessionOf(controller);
                return std::make_shared<OneScreenAppDelegate>(
                    [session] { session().refreshAccessToken(); },
                    [session] { return std::make_shared<velmora::ServerCollectionScreenView>(session()); });
            },
            {}};
}

// Like serversApp, except the root is a NavigationController around the loading screen. Its
// next-screen factory builds the server list from the same session.
AppDefinition loadingApp(velmora::DropBoxFileManagementController* controller) {
    return {"loading",
            [controller] {
                auto session = sessionOf(controller);
                return std::make_shared<OneScreenAppDelegate>(
                    [session] { session().refreshAccessToken(); },
                    [session] {
                        // Each scene builds its own loading screen, and with it a new reachability
                        // controller and monitor.
                        return std::make_shared<NavigationController>(makeLoadingScreen(
                            [session] { return std::make_shared<velmora::ServerCollectionScreenView>(session()); }));
                    });
            },
            {}};
}

namespace {

// Keeps the controllers of drawn pages alive while their views are drawn.
std::vector<std::shared_ptr<ViewController>>& pageControllers() {
    // Function-local static built on first use and never cleared, so every controller pushed here
    // stays alive until the process exits.
    static std::vector<std::shared_ptr<ViewController>> list;
    return list;
}

// Stacks three cards in a column, with sizes chosen by whether the current device is a pad. On a
// phone the cards sit at y 48, 174 and 300: each is 110 high with a 16 gap, inset 16 from both
// sides. On a pad they sit at y 64, 316 and 568.
void buildServerCards(RootView& root) {
    root.setBackgroundColor(velmora::appBackground());
    const bool pad = Device::current().isPad();
    const double side = pad ? 48 : 16, height = pad ? 220 : 110, gap = pad ? 32 : 16;
    struct Card {
        const char* title;
        const char* region;
        const char* ip;
        bool copied;
    };
    const Card cards[] = {{"Nordschleife Endurance", "EU", "185.12.44.7:27015", false},
                          {"Midnight Drift Club", "US East", "64.94.100.21:27016", true},
                          {"Address pending", "Asia", "", false}};
    double y = pad ? 64 : 48;
    for (const Card& card : cards) {
        // The width is the root's width less both side margins, so each card is centred
        // horizontally.
        auto cell = View::make<velmora::ServerCustomCell>(Rect{side, y, root.bounds().width() - 2 * side, height});
        cell->configure(card.title, card.region, card.ip);
        // Only the second card is flagged, so only that card shows the success copy icon.
        if (card.copied) cell->showCopyIcon(velmora::ServerCustomCell::CopyIcon::success);
        root.addSubview(cell);
        y += height + gap;
    }
}

// Builds the loading screen with a null next-screen factory, then sets its labels and bar to a
// fixed part-way state.
void buildLoadingScreen(RootView& root) {
    auto screen = makeLoadingScreen(nullptr);
    // Pushed to the static list so the controller outlives this function while the gallery renders
    // its view.
    pageControllers().push_back(screen);
    auto view = screen->viewHandle();
    // The view fills the root, and layout runs before the texts and progress are changed.
    view->setFrame(root.bounds());
    root.addSubview(view);
    root.layoutIfNeeded();
    // Appends two dots to whatever text the top label already holds.
    screen->topLabel().setText(screen->topLabel().text() + "..");
    // Set to 0.55 without animation, so the picture shows the final value to match the 55% label.
    screen->progressBarComponent().setProgress(0.55f, false);
    screen->procentLabel().setText("55%");
}

}  // namespace

std::vector<Page> shellPages() { return {{"server-cards", buildServerCards}, {"loading-screen", buildLoadingScreen}}; }

}  // namespace gallery
