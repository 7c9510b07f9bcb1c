#pragma once
// The root of an on-screen view tree (a window derives from it). It knows its device (scale,
// safe-area insets), and collapses the many layout and display requests of its tree into one
// deferred update on the main run loop: a pending flag and one posted call, which lays the
// tree out and then calls the display handler (the host draws the frame there).
// Main thread only.
#include <functional>

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace platform {

class RootView : public View {
public:
    // Sized to the device's screen.
    explicit RootView(const Device& device = Device::current());
    ~RootView() override;

    const Device& device() const { return device_; }
    void setDevice(const Device& device);
    double scale() const { return device_.scale; }
    EdgeInsets rootSafeAreaInsets() const { return device_.safeAreaInsets; }

    // Called in the deferred update after layout, when something is to be drawn.
    void setDisplayHandler(std::function<void(RootView&)> handler) { displayHandler_ = std::move(handler); }
    // True from a display request until the display handler has run (or clearNeedsDisplay()).
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }

    // Requests one deferred update (many calls before it runs give one update).
    void scheduleUpdate(bool display);
    // Runs the deferred update now if one is pending (hosts and tests).
    void updateIfNeeded();

private:
    void update();

    Device device_;
    std::function<void(RootView&)> displayHandler_;
    bool updatePending_ = false;
    bool needsDisplay_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
