/*
 * Runs the application singleton's launch and terminate and keeps its scenes and key window.
 * launch sets the current device, lets the delegate finish launching, then connects a single scene
 * for a default session. That scene's delegate comes from the configuration's factory, or else the
 * fallback. terminate disconnects and drops the scenes and clears the delegate, key window and
 * badge. Scenes track raw window pointers through addWindow and removeWindow.
 */
#include "platform/ui/kit/Application.h"

#include <algorithm>

#include "platform/ui/kit/Window.h"

namespace platform {

void WindowScene::addWindow(Window* window) { windows_.push_back(window); }

void WindowScene::removeWindow(Window* window) {
    // Erase-remove drops every copy of the pointer; a pointer not in the list changes nothing.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

Application& Application::shared() {
    static Application app;
    return app;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const Device& device,
                         std::function<std::shared_ptr<WindowSceneDelegate>()> fallbackSceneDelegate) {
    Device::setCurrent(device);
    delegate_ = std::move(delegate);
    if (delegate_) delegate_->didFinishLaunching(*this);
    SceneSession session;
    SceneConfiguration config = delegate_ ? delegate_->configurationForConnecting(*this, session)
                                          : SceneConfiguration{"Default Configuration", session.role, {}};
    auto scene = std::make_shared<WindowScene>(session, device);
    // The configuration's factory wins over the fallback. With neither, the scene has no delegate
    // and sceneWillConnectTo is never called.
    auto factory = config.delegateFactory ? config.delegateFactory : fallbackSceneDelegate;
    if (factory) scene->setDelegate(factory());
    scenes_.push_back(scene);
    if (auto d = scene->delegate()) d->sceneWillConnectTo(*scene, session);
}

void Application::terminate() {
    // Moving the list out first leaves connectedScenes() empty while the delegates'
    // sceneDidDisconnect runs.
    auto scenes = std::move(scenes_);
    scenes_.clear();
    for (auto& s : scenes)
        if (auto d = s->delegate()) d->sceneDidDisconnect(*s);
    // Scene delegates own their windows; dropping them closes the windows.
    for (auto& s : scenes) s->setDelegate(nullptr);
    scenes.clear();
    delegate_.reset();
    keyWindow_ = nullptr;
    badge_ = 0;
}

std::vector<Window*> Application::windows() const {
    std::vector<Window*> out;
    for (auto& s : scenes_)
        for (Window* w : s->windows()) out.push_back(w);
    return out;
}

void Application::windowDestroyed(Window* window) {
    if (keyWindow_ == window) keyWindow_ = nullptr;
}

}  // namespace platform
