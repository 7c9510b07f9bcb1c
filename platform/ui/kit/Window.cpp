/*
 * Window is the top view that holds a root view controller, drives its appearance when the window
 * is shown or the root is swapped, and turns raw touch, scroll, text and key input into view
 * calls. A touch sequence begins with a hit test that fixes the touched view and the nearest
 * scroll-enabled scroll view as the drag candidate, and tells the gesture recognizers on the path.
 * Moves go to the touched view until the finger passes kDragSlop from the start over a scrollable
 * candidate; from then on the touched view is cancelled and the scroll view is dragged. On end,
 * tap recognizers below the nearest control can claim the touch.
 */
#include "platform/ui/kit/Window.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Control.h"
#include "platform/ui/kit/GestureRecognizer.h"
#include "platform/ui/kit/ScrollView.h"

namespace platform {

namespace {
// How far a finger moves before a touch becomes a drag of the scroll view under it.
constexpr double kDragSlop = 10;

// The run loop's clock as seconds, used for touch timestamps.
double secondsNow() { return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count(); }
}  // namespace

// With no scene, the current device is used. The window registers with its scene, and the
// destructor unregisters through the weak pointer, skipping a scene that is already gone.
Window::Window(const std::shared_ptr<WindowScene>& scene) : RootView(scene ? scene->device() : Device::current()) {
    scene_ = scene;
    setBackgroundColor(Color::black());
    if (scene) scene->addWindow(this);
}

Window::Window(const Device& device) : RootView(device) { setBackgroundColor(Color::black()); }

Window::~Window() {
    if (auto scene = scene_.lock()) scene->removeWindow(this);
    Application::shared().windowDestroyed(this);
}

// The old root's presentations are dismissed without animation, and its view is removed only if it
// is still a direct subview. Appearance calls are sent only while the window is visible; otherwise
// makeKeyAndVisible sends them later.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) return;
    auto old = root_;
    if (old) {
        // Presentations over the old root end with it.
        if (old->presentedViewController()) old->dismiss(false);
        if (visible_) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
        if (visible_) old->endAppearanceTransition();
    }
    root_ = std::move(controller);
    if (!root_) return;
    auto view = root_->viewHandle();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    if (visible_) root_->beginAppearanceTransition(true, false);
    // Index 0 keeps the root view at the bottom, under presented views, which are added on top.
    insertSubview(view, 0);
    if (visible_) {
        layoutIfNeeded();
        root_->endAppearanceTransition();
    }
    setNeedsLayout();
}

// Follows the chain of presented controllers from the root to the topmost one.
ViewController* Window::topViewController() const {
    ViewController* top = root_.get();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

// Key status and unhiding happen on every call; the appearance calls happen only the first time.
void Window::makeKeyAndVisible() {
    Application::shared().setKeyWindow(this);
    setHidden(false);
    if (visible_) return;
    visible_ = true;
    if (root_) {
        root_->beginAppearanceTransition(true, false);
        layoutIfNeeded();
        root_->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

// Keeps the root view filling the window after the base layout, but only while it is a direct
// subview.
void Window::layoutSubviews() {
    RootView::layoutSubviews();
    if (root_ && root_->isViewLoaded() && root_->view()->superview() == this) root_->view()->setFrame(bounds());
}

// Does nothing once touchView_ has expired or been reset, for example after a drag took over.
// previousLocationInWindow is touchLast_, which sendTouch updates after each move.
void Window::deliver(TouchPhase phase, Point location) {
    auto view = touchView_.lock();
    if (!view) return;
    Touch t;
    t.phase = phase == TouchPhase::began   ? Touch::Phase::began
              : phase == TouchPhase::moved ? Touch::Phase::moved
              : phase == TouchPhase::ended ? Touch::Phase::ended
                                           : Touch::Phase::cancelled;
    t.locationInWindow = location;
    t.previousLocationInWindow = touchLast_;
    t.timestamp = secondsNow();
    t.view = view;
    std::vector<Touch> touches{t};
    switch (phase) {
    case TouchPhase::began: view->touchesBegan(touches); break;
    case TouchPhase::moved: view->touchesMoved(touches); break;
    case TouchPhase::ended: view->touchesEnded(touches); break;
    case TouchPhase::cancelled: view->touchesCancelled(touches); break;
    }
}

// keep holds the window while callbacks run; layout comes first so that hit testing sees current
// frames.
void Window::sendTouch(TouchPhase phase, Point location) {
    auto keep = self();
    layoutIfNeeded();
    if (phase == TouchPhase::began) {
        dragging_ = false;
        dragCandidate_.reset();
        touchStart_ = touchLast_ = location;
        View* hit = hitTest(location);
        touchView_ = hit ? hit->weakSelf() : std::weak_ptr<View>();
        if (!hit) return;
        // Picks the nearest enabled scroll view on the path from the hit view up as the drag
        // candidate.
        for (View* v = hit; v; v = v->superview()) {
            if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled()) {
                dragCandidate_ = std::static_pointer_cast<ScrollView>(s->self());
                break;
            }
        }
        for (View* v = hit; v; v = v->superview())
            for (auto& r : gestureRecognizers(*v)) r->touchBegan(location);
        deliver(phase, location);
        return;
    }
    if (phase == TouchPhase::moved) {
        if (dragging_) {
            // While dragging, each move scrolls by the change since the previous move.
            if (auto s = dragCandidate_.lock()) s->dragBy(location.x - touchLast_.x, location.y - touchLast_.y);
        } else if (auto s = dragCandidate_.lock();
                   s && std::hypot(location.x - touchStart_.x, location.y - touchStart_.y) > kDragSlop &&
                   (s->canScrollVertically() || s->canScrollHorizontally())) {
            // The drag belongs to the scroll view from here on; the touched view lets go.
            deliver(TouchPhase::cancelled, location);
            touchView_.reset();
            dragging_ = true;
            s->beginDragging();
            // The first drag step uses the distance from the start, so the movement inside the
            // slop is not lost: from (0,0) to (0,12), 12 exceeds 10 and the drag is by (0,12).
            s->dragBy(location.x - touchStart_.x, location.y - touchStart_.y);
        } else {
            deliver(phase, location);
        }
        touchLast_ = location;
        return;
    }
    if (phase == TouchPhase::cancelled) {
        if (dragging_) {
            if (auto s = dragCandidate_.lock()) s->endDragging();
        } else {
            deliver(phase, location);
        }
        dragging_ = false;
        touchView_.reset();
        return;
    }
    // Ended.
    if (dragging_) {
        // A drag that ends releases the scroll view; the touched view, already cancelled, gets
        // nothing more.
        if (auto s = dragCandidate_.lock()) s->endDragging();
        dragging_ = false;
        return;
    }
    auto view = touchView_.lock();
    if (!view) return;
    // A tap recogniser on the way up takes the touch, unless a control is met first.
    for (View* v = view.get(); v; v = v->superview()) {
        if (dynamic_cast<Control*>(v)) break;
        bool recognised = false;
        bool cancels = false;
        for (auto& r : gestureRecognizers(*v)) {
            // Every recognizer on a view is asked, even after one has recognised; if any of them
            // cancels touches in the view, the touched view gets cancelled instead of ended.
            if (r->touchEnded(location)) {
                recognised = true;
                cancels = cancels || r->cancelsTouchesInView();
            }
        }
        if (recognised) {
            if (cancels)
                deliver(TouchPhase::cancelled, location);
            else
                deliver(TouchPhase::ended, location);
            touchView_.reset();
            return;
        }
    }
    deliver(TouchPhase::ended, location);
    touchView_.reset();
}

bool Window::sendScroll(Point location, double dx, double dy) {
    auto keep = self();
    layoutIfNeeded();
    // The innermost enabled scroll view that actually moves takes the scroll; outer ones are tried
    // otherwise, and false means none moved.
    for (View* v = hitTest(location); v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled() && s->scrollBy(dx, dy)) return true;
    return false;
}

void Window::sendText(std::string_view text) {
    // Text is dropped when no responder is taking input.
    if (auto* input = Responder::currentInput()) input->insertText(text);
}

bool Window::sendKey(EditingKey key) {
    auto* input = Responder::currentInput();
    return input && input->pressKey(key);
}

}  // namespace platform
