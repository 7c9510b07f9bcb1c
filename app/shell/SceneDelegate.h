#pragma once
// The window-scene delegate: when its scene connects it makes the window, with the loading
// screen inside a navigation controller as its root, and makes it key and visible. The loading
// screen hands over to the tab bar. Main thread only.
#include <memory>

#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace velmora {

class SceneDelegate : public platform::WindowSceneDelegate {
public:
    std::shared_ptr<platform::Window> window;

    void sceneWillConnectTo(platform::WindowScene& scene, const platform::SceneSession& session) override;
};

}  // namespace velmora
