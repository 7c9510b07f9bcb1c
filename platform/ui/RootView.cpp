/*
 * Coalesces updates: scheduleUpdate sets a pending flag and posts one call to the main run loop,
 * and no more until update clears the flag. The shared alive flag, cleared by the destructor,
 * makes a posted call that outlives the root do nothing.
 */
#include "platform/ui/RootView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutEngine.h"

namespace platform {

RootView::RootView(const Device& device) : View(device.screenBounds()), device_(device) { window_ = this; }

RootView::~RootView() { *alive_ = false; }

void RootView::setDevice(const Device& device) {
    device_ = device;
    setFrame(device.screenBounds());
    generatedConstraintsChanged();
    // Safe-area guides everywhere may move.
    std::function<void(View&)> mark = [&](View& v) {
        v.renderState().contentDirty = true;
        if (v.engineState_) v.engineState_->generatedDirty = true;
        v.needsLayout_ = true;
        for (auto& s : v.subviews()) mark(*s);
    };
    mark(*this);
    scheduleUpdate(true);
}

void RootView::scheduleUpdate(bool display) {
    if (display) needsDisplay_ = true;
    if (updatePending_) return;
    updatePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The posted call holds only a weak pointer; if the root was destroyed, the lock fails or the
    // flag reads false and this is never touched.
    RunLoop::main().post([this, alive] {
        if (auto a = alive.lock(); a && *a) update();
    });
}

void RootView::updateIfNeeded() {
    if (updatePending_) update();
}

void RootView::update() {
    // Cleared before layout, so requests made during layout or the display handler post a fresh
    // update.
    updatePending_ = false;
    layoutIfNeeded();
    if (needsDisplay_ && displayHandler_) {
        auto keep = self();
        displayHandler_(*this);
        needsDisplay_ = false;
    }
}

}  // namespace platform
