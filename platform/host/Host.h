#pragma once
// Host: what runs an application and shows its key window — an SDL2 window (SdlHost) or an
// off-screen run with PNG screenshots on demand (HeadlessHost). The same application object
// runs in both; UI flows drive either through this interface.
// Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Device.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace platform {

// An application a host can launch: its delegate and (when the delegate's scene
// configuration names none) its scene delegate.
struct AppDefinition {
    std::string name;
    std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate;
    std::function<std::shared_ptr<WindowSceneDelegate>()> makeSceneDelegate;
};

class Host {
public:
    virtual ~Host() = default;

    // Ends any previous run, then launches the app on the device and lets it settle.
    void launch(const AppDefinition& app, const Device& device);
    // The window being shown (the application's key window), or null before launch.
    Window* window() const;

    // Lets time pass: the run loop's clock (virtual headless, real in a window), with events.
    virtual void runFor(double seconds) = 0;
    // Runs pending work and layout, then waits (up to `limit` seconds) while animations run.
    // On the real clock (a window) it first lets the app's outstanding work finish (requests in
    // flight, queue jobs, work posted to the main loop: IdlingResources), for at most 10 s, as
    // the virtual clock does before it moves on; so a step never lands in the middle of a reply
    // being handled.
    void settle(double limit = 3.0);
    virtual bool usesVirtualTime() const = 0;

    // Input as a person gives it (window points). The window host sends it through its own
    // event queue, so the mouse and keyboard mapping is what gets exercised.
    virtual void touch(Window::TouchPhase phase, Point location);
    virtual void typeText(const std::string& text);
    virtual void pressKey(EditingKey key);

    // The window drawn at the device's scale, as a PNG file.
    bool writeScreenshot(const std::filesystem::path& path);
    // The view tree of the window as JSON (the view debugger's format).
    bool writeViewTree(const std::filesystem::path& path);

protected:
    // Called after each launch, when the key window exists (hosts hook their display in).
    virtual void windowDidChange(Window&) {}
    // One small step of the clock while settling.
    virtual void step(double seconds) { runFor(seconds); }
};

// True while any view of the tree runs an animation.
bool hasRunningAnimations(View& root);

}  // namespace platform
