#pragma once
// Window: the root of what is on screen for one scene. It shows its root view controller's
// view, holds presented controllers' views above it, and turns the host's input into touches
// (hit-tested), drags of scroll views, wheel scrolling, tap gestures and keyboard input for
// the first responder. The host draws it when its display handler runs.
// Main thread only.
#include <memory>
#include <string_view>

#include "platform/ui/RootView.h"
#include "platform/ui/kit/Responder.h"
#include "platform/ui/kit/ViewController.h"

namespace platform {

class ScrollView;
class WindowScene;

class Window : public RootView {
public:
    // A window of the scene's device, listed among the scene's windows.
    explicit Window(const std::shared_ptr<WindowScene>& scene);
    // A window of a device, in no scene (tests).
    explicit Window(const Device& device = Device::current());
    ~Window() override;

    WindowScene* windowScene() const { return scene_.lock().get(); }

    ViewController* rootViewController() const { return root_.get(); }
    std::shared_ptr<ViewController> rootViewControllerHandle() const { return root_; }
    // Replaces the root: the old one's view leaves (with its presentations), the new one's fills the window.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // The controller on top: the last one presented over the root, else the root.
    ViewController* topViewController() const;

    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    // ---- Input (window coordinates, points).
    enum class TouchPhase { began, moved, ended, cancelled };
    void sendTouch(TouchPhase phase, Point location);
    // The wheel: scrolls the innermost scroll view under `location` that can move; false if none.
    bool sendScroll(Point location, double dx, double dy);
    void sendText(std::string_view text);
    bool sendKey(EditingKey key);

    void layoutSubviews() override;

private:
    void deliver(TouchPhase phase, Point location);

    std::weak_ptr<WindowScene> scene_;
    std::shared_ptr<ViewController> root_;
    bool visible_ = false;

    // The touch in progress.
    std::weak_ptr<View> touchView_;
    std::weak_ptr<ScrollView> dragCandidate_;
    Point touchStart_;
    Point touchLast_;
    bool dragging_ = false;
};

}  // namespace platform
