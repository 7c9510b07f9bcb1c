#pragma once
// Application: the process's one application object (Application::shared()): its delegate,
// its connected window scenes, their windows, the key window and the icon badge number.
// launch() runs the start-up the way the phone does it: the delegate's didFinishLaunching,
// then one window scene connected for the default session, whose scene delegate (from the
// delegate's scene configuration) makes the first window. Hosts (window or headless) call it.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Device.h"

namespace platform {

class Application;
class Window;
class WindowScene;

struct SceneSession {
    std::string role = "windowApplication";
    std::string persistentIdentifier = "default";
};

class WindowSceneDelegate {
public:
    virtual ~WindowSceneDelegate() = default;
    virtual void sceneWillConnectTo(WindowScene& scene, const SceneSession& session) = 0;
    virtual void sceneDidDisconnect(WindowScene&) {}
};

struct SceneConfiguration {
    std::string name;
    std::string role;
    // Makes the scene's delegate.
    std::function<std::shared_ptr<WindowSceneDelegate>()> delegateFactory;
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) {
        return {"Default Configuration", session.role, {}};
    }
};

class WindowScene : public std::enable_shared_from_this<WindowScene> {
public:
    WindowScene(SceneSession session, Device device) : session_(std::move(session)), device_(std::move(device)) {}

    const SceneSession& session() const { return session_; }
    const Device& device() const { return device_; }
    std::shared_ptr<WindowSceneDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<WindowSceneDelegate> delegate) { delegate_ = std::move(delegate); }
    // The scene's windows that still exist (windows are owned by whoever made them).
    std::vector<Window*> windows() const { return windows_; }

private:
    friend class Window;
    void addWindow(Window* window);
    void removeWindow(Window* window);
    SceneSession session_;
    Device device_;
    std::shared_ptr<WindowSceneDelegate> delegate_;
    std::vector<Window*> windows_;
};

class Application {
public:
    static Application& shared();

    // Start-up: delegate's didFinishLaunching, then a scene on `device` with its delegate.
    // `fallbackSceneDelegate` serves when the configuration names no delegate factory.
    void launch(std::shared_ptr<ApplicationDelegate> delegate, const Device& device,
                std::function<std::shared_ptr<WindowSceneDelegate>()> fallbackSceneDelegate = {});
    // Ends the run: scenes disconnect and are dropped, with the delegate (a host's last step,
    // and between runs in tests).
    void terminate();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    const std::vector<std::shared_ptr<WindowScene>>& connectedScenes() const { return scenes_; }
    std::vector<Window*> windows() const;
    Window* keyWindow() const { return keyWindow_; }

    long iconBadgeNumber() const { return badge_; }
    void setIconBadgeNumber(long number) { badge_ = number < 0 ? 0 : number; }

    // Windows report in here.
    void setKeyWindow(Window* window) { keyWindow_ = window; }
    void windowDestroyed(Window* window);

private:
    Application() = default;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<WindowScene>> scenes_;
    Window* keyWindow_ = nullptr;
    long badge_ = 0;
};

}  // namespace platform
