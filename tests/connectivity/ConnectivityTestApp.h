/*
 * Launches the shared application with a scene delegate that builds one window with an empty root
 * view controller and makes it key and visible. It also finds connectivity alerts among a window's
 * direct subviews. launchOneWindowApp sets the current device before launching, and it relies on
 * the scene connecting during launch, because it dereferences the key window straight after.
 */
#pragma once
// A launched application with one key window, for tests of what the connectivity code shows.
#include <memory>

#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace connectivity_test {

class OneWindowScene : public platform::WindowSceneDelegate {
public:
    void sceneWillConnectTo(platform::WindowScene& scene, const platform::SceneSession&) override {
        // window_ keeps the window alive after this call returns.
        window_ = platform::View::make<platform::Window>(scene.shared_from_this());
        window_->setRootViewController(std::make_shared<platform::ViewController>());
        window_->makeKeyAndVisible();
    }

private:
    std::shared_ptr<platform::Window> window_;
};

inline platform::Window& launchOneWindowApp(const platform::Device& device) {
    platform::Device::setCurrent(device);
    platform::Application::shared().launch(std::make_shared<platform::ApplicationDelegate>(), device,
                                           [] { return std::make_shared<OneWindowScene>(); });
    return *platform::Application::shared().keyWindow();
}

// Only direct subviews of the window are searched, so an alert nested deeper is not found. Two
// entries mean the alert was added twice.
inline std::vector<velmora::NoInternetConnectionErrorAlertView*> alertsIn(platform::View& window) {
    std::vector<velmora::NoInternetConnectionErrorAlertView*> found;
    for (const auto& v : window.subviews())
        if (auto* alert = dynamic_cast<velmora::NoInternetConnectionErrorAlertView*>(v.get())) found.push_back(alert);
    return found;
}

}  // namespace connectivity_test
