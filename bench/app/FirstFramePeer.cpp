// first_frame_peer: the least a program of ours does to show something. It opens the app's
// window through the same host and command line as velmora (a window, or headless) and draws
// one plain screen with the same renderer, and nothing else: no app delegate, no services, no
// fonts or assets. The start-up bench (app_launch_bench) sets its first frame and peak memory
// beside velmora's, so that the app's own share of the start-up shows.
//
// Usage: first_frame_peer [--window|--headless] [host options]
#include <memory>

#include "platform/host/HostMain.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/ViewController.h"
#include "platform/ui/kit/Window.h"

namespace {

using namespace platform;

class PlainScreen : public ViewController {
public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::rgba8(0x1C, 0x15, 0x30));
    }
};

class PlainScene : public WindowSceneDelegate {
public:
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window_ = View::make<Window>(scene.shared_from_this());
        window_->setRootViewController(std::make_shared<PlainScreen>());
        window_->makeKeyAndVisible();
    }

private:
    std::shared_ptr<Window> window_;
};

}  // namespace

int main(int argc, char** argv) {
    const AppDefinition app{"first-frame-peer", {}, [] { return std::make_shared<PlainScene>(); }};
    return hostMain(argc, argv, app);
}
