/*
 * Wraps one root screen in an AppDefinition. At launch, the app delegate starts the environment's
 * services. Each connecting scene then gets a fresh scene delegate, which builds a window around a
 * new root screen.
 */
#include "app/shell/SingleScreenApp.h"

#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace velmora {

using namespace platform;

namespace {

using RootFactory = std::function<std::shared_ptr<ViewController>()>;

class SingleScreenSceneDelegate : public WindowSceneDelegate {
public:
    explicit SingleScreenSceneDelegate(RootFactory makeRoot) : makeRoot_(std::move(makeRoot)) {}
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        // Keeping the window in window_ gives it an owner for as long as this scene delegate
        // lives.
        window_ = View::make<Window>(scene.shared_from_this());
        // The factory runs once per scene connection, so each connected scene gets a root screen
        // of its own.
        window_->setRootViewController(makeRoot_());
        window_->makeKeyAndVisible();
    }

private:
    RootFactory makeRoot_;
    std::shared_ptr<Window> window_;
};

class SingleScreenAppDelegate : public ApplicationDelegate {
public:
    SingleScreenAppDelegate(AppEnvironment environment, RootFactory makeRoot)
        : environment_(std::move(environment)), makeRoot_(std::move(makeRoot)) {}
    bool didFinishLaunching(Application&) override {
        environment_.startServices();
        return true;
    }
    SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
        // The lambda copies the factory rather than capturing this, so scene delegates do not rely
        // on the app delegate staying alive.
        return {"Default Configuration", session.role,
                [makeRoot = makeRoot_] { return std::make_shared<SingleScreenSceneDelegate>(makeRoot); }};
    }

private:
    AppEnvironment environment_;
    RootFactory makeRoot_;
};

}  // namespace

AppDefinition singleScreenApp(std::string name, AppEnvironment environment, RootFactory makeRootScreen) {
    return {std::move(name),
            [environment = std::move(environment), makeRootScreen = std::move(makeRootScreen)] {
                // Each call copies the captured environment and factory into a new delegate,
                // leaving the captured ones for later launches.
                return std::make_shared<SingleScreenAppDelegate>(environment, makeRootScreen);
            },
            {}};
}

}  // namespace velmora
