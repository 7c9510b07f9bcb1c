/*
 * Defines the interactive gallery app and its PNG gallery pages, and starts one of several apps
 * from a command line. The app delegate gives every scene a GallerySceneDelegate, which builds a
 * window whose root is a tab bar of five screens. controllerPage wraps a view-controller factory
 * as a Page that lays the controller's view over a RootView, and allPages joins every page list
 * into one. runKitApp picks an AppDefinition with chosenApp, removes --app and its value from the
 * arguments, and passes the rest to hostMain.
 */
#include "tools/gallery/KitGallery.h"

#include <cstring>

#include "platform/host/FlowScript.h"
#include "platform/host/HostMain.h"
#include "platform/ui/kit/ActivityViewController.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Window.h"
#include "tools/gallery/KitScreens.h"
#include "tools/gallery/NetworkScreen.h"
#include "tools/gallery/PiecesPages.h"
#include "tools/gallery/PiecesScreens.h"
#include "tools/gallery/ShellScreens.h"

using namespace platform;

namespace gallery {

namespace {

class GallerySceneDelegate : public WindowSceneDelegate {
public:
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        // Stored in window_ so this delegate keeps a reference to the window after the method
        // returns.
        window_ = View::make<Window>(scene.shared_from_this());
        auto tabs = std::make_shared<TabBarController>();
        auto grid = std::make_shared<GridScreen>();
        auto table = std::make_shared<TableScreen>();
        // TableScreen and ModalScreen set their titles only in viewDidLoad, so the titles are also
        // set here to name their tabs before those views load. ControlsScreen and GridScreen set
        // theirs in their constructors.
        table->setTitle("Table");
        auto modal = std::make_shared<ModalScreen>();
        modal->setTitle("Modal");
        tabs->setViewControllers(
            {std::make_shared<ControlsScreen>(), grid, table, modal, std::make_shared<NetworkScreen>()});
        window_->setRootViewController(tabs);
        window_->makeKeyAndVisible();
    }

private:
    std::shared_ptr<Window> window_;
};

class GalleryAppDelegate : public ApplicationDelegate {
public:
    SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
        // Every session gets the same configuration name and keeps its own role; the factory makes
        // a fresh GallerySceneDelegate for each scene.
        return {"Default Configuration", session.role, [] { return std::make_shared<GallerySceneDelegate>(); }};
    }
};

// Keeps the controllers of drawn pages alive while their views are drawn.
std::vector<std::shared_ptr<ViewController>>& pageControllers() {
    // A function-local static built on first use; nothing in this file removes entries, so each
    // drawn controller lives until the process exits.
    static std::vector<std::shared_ptr<ViewController>> list;
    return list;
}

Page controllerPage(const std::string& name, std::function<std::shared_ptr<ViewController>()> make,
                    std::function<void(ViewController&)> after = {}) {
    return {name, [make, after](RootView& root) {
                auto vc = make();
                pageControllers().push_back(vc);
                auto view = vc->viewHandle();
                view->setFrame(root.bounds());
                root.addSubview(view);
                // Laying out before after runs gives the callback a view whose subviews are
                // already placed; the second pass lays out whatever after changed before the page
                // is drawn.
                root.layoutIfNeeded();
                if (after) after(*vc);
                root.layoutIfNeeded();
            }};
}

}  // namespace

AppDefinition kitGalleryApp() {
    return {"gallery", [] { return std::make_shared<GalleryAppDelegate>(); }, {}};
}

std::vector<Page> kitPages() {
    return {
        controllerPage("kit-controls", [] { return std::make_shared<ControlsScreen>(); }),
        controllerPage("kit-grid", [] { return std::make_shared<GridScreen>(); }),
        controllerPage("kit-table", [] { return std::make_shared<TableScreen>(); }),
        controllerPage("kit-modal", [] { return std::make_shared<ModalScreen>(); }),
        controllerPage("kit-share-sheet",
                       [] {
                           return std::make_shared<ActivityViewController>(
                               std::vector<std::filesystem::path>{"/tmp/archive.zip"});
                       }),
    };
}

std::vector<Page> allPages() {
    auto all = pages();
    for (auto& p : kitPages()) all.push_back(std::move(p));
    for (auto& p : piecesPages()) all.push_back(std::move(p));
    for (auto& p : connectivityPages()) all.push_back(std::move(p));
    for (auto& p : shellPages()) all.push_back(std::move(p));
    return all;
}

namespace {

std::vector<AppDefinition> apps() { return {kitGalleryApp(), piecesApp(), serversApp(), loadingApp()}; }

// The app named by "--app NAME", else by the flow's appId, else the gallery.
AppDefinition chosenApp(const std::vector<char*>& args) {
    // The last --app with a value wins. --flow is read only while no name is set, so "--flow f
    // --app servers" ends at servers even if the flow names another app, while "--app servers
    // --flow f" never loads the flow. A name that matches no app, or no name at all, gives the
    // gallery.
    std::string name;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A following argument that starts with "--" is another option rather than a name, so a
        // bare --app leaves the name empty.
        if (!std::strcmp(args[i], "--app") && i + 1 < args.size() && std::strncmp(args[i + 1], "--", 2) != 0)
            name = args[i + 1];
        if (!std::strcmp(args[i], "--flow") && i + 1 < args.size() && name.empty()) {
            try {
                // A flow without an appId gives an empty name; a load error is swallowed, so the
                // choice falls back to the gallery.
                name = FlowScript::load(args[i + 1]).appId.value_or("");
            } catch (const std::exception&) {
                // The host reports a flow it cannot read.
            }
        }
    }
    for (auto& app : apps())
        if (app.name == name) return app;
    return kitGalleryApp();
}

}  // namespace

int runKitApp(int argc, char** argv) {
    // Example: prog --app servers --window becomes prog --window followed by a null pointer, and
    // hostMain receives a count of 2.
    std::vector<char*> all(argv, argv + argc);
    AppDefinition app = chosenApp(all);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app") != 0) {
            args.push_back(argv[i]);
        } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
            ++i;  // the app's name
        }
    }
    // hostMain gets argv with the usual null terminator, and the count passed to it excludes that
    // terminator.
    args.push_back(nullptr);
    return hostMain(static_cast<int>(args.size()) - 1, args.data(), app);
}

bool wantsKitApp(int argc, char** argv) {
    // Starts at 1 to skip the program name; any single one of these host options is enough.
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--app", "--flow", "--window", "--headless", "--dump-view-tree", "--screenshot"})
            if (!std::strcmp(argv[i], option)) return true;
    return false;
}

}  // namespace gallery
