/*
 * Manages a screen controller's root view, which is made lazily, together with its child
 * controllers and its modal presentations, and drives the appearance callbacks. The view is made
 * in viewHandle through loadView. A ControllerRootView passes layout passes back to its controller
 * through a raw back pointer, which setView and the destructor clear. Containment and presentation
 * form two trees: children_ and presented_ own downward, while parent_ and presenting_ are raw
 * upward pointers that the destructor nulls. present and dismiss add or remove views in the window
 * and pair beginAppearanceTransition with endAppearanceTransition on both sides, ending them at
 * once or after a slide animation.
 */
#include "platform/ui/kit/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/kit/NavigationController.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Window.h"

namespace platform {

namespace {
// Length in seconds of the slide used by both present and dismiss.
constexpr double kPresentationDuration = 0.3;

// True for the styles whose presenter view is taken out of the window once it is covered; every
// other style, automatic and popover included, leaves the presenter's view underneath.
bool coversPresenter(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::currentContext;
}
}  // namespace

ControllerRootView::ControllerRootView(ViewController* controller, const Rect& frame)
    : View(frame), controller_(controller) {}

// Brackets the base layout with the controller's will and did callbacks; controller_ is null once
// the controller is destroyed or has set another view.
void ControllerRootView::layoutSubviews() {
    if (controller_) controller_->viewWillLayoutSubviews();
    View::layoutSubviews();
}

void ControllerRootView::didLayoutSubviews() {
    View::didLayoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
}

ViewController::ViewController() = default;

// Clears the raw pointers that others hold back to this controller, so that a root view, child or
// presented controller kept alive by another shared handle does not call into a destroyed object.
ViewController::~ViewController() {
    if (auto* root = dynamic_cast<ControllerRootView*>(view_.get())) root->controller_ = nullptr;
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

View* ViewController::view() { return viewHandle().get(); }

// loading_ stops re-entry: a loadView override that calls view() gets null instead of recursing.
// If loadView leaves view_ empty, a default root view is set. viewDidLoad runs after loading_ is
// cleared, so it can use view() freely.
std::shared_ptr<View> ViewController::viewHandle() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) setView(View::make<ControllerRootView>(this, Device::current().screenBounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

// The old root view is unhooked first, so only the current root view sends layout callbacks; the
// combined safe-area insets are then reapplied to the new view.
void ViewController::setView(std::shared_ptr<View> view) {
    if (auto* root = dynamic_cast<ControllerRootView*>(view_.get())) root->controller_ = nullptr;
    view_ = std::move(view);
    if (auto* root = dynamic_cast<ControllerRootView*>(view_.get())) root->controller_ = this;
    applySafeAreaInsets();
}

void ViewController::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
    additionalSafeAreaInsets_ = insets;
    applySafeAreaInsets();
}

// Static so that a container can set a child's private bar insets; these are kept apart from the
// child's own additional insets and summed with them in applySafeAreaInsets.
void ViewController::setSafeAreaInsetsForBars(ViewController& child, const EdgeInsets& insets) {
    child.barInsets_ = insets;
    child.applySafeAreaInsets();
}

// Example: additional top 10 plus bar bottom 49 gives the view {10, 0, 49, 0}. With no view loaded
// nothing is applied; setView applies the stored values later.
void ViewController::applySafeAreaInsets() {
    if (!view_) return;
    const EdgeInsets& a = additionalSafeAreaInsets_;
    const EdgeInsets& b = barInsets_;
    view_->setAdditionalSafeAreaInsets({a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right});
}

void ViewController::loadView() { setView(View::make<ControllerRootView>(this, Device::current().screenBounds())); }

void ViewController::setTitle(std::string title) { title_ = std::move(title); }

// A null child, or one already under this parent, is ignored; otherwise the child first leaves its
// old parent, so no two parents list it.
void ViewController::addChild(std::shared_ptr<ViewController> child) {
    if (!child || child->parent_ == this) return;
    child->removeFromParent();
    child->parent_ = this;
    children_.push_back(std::move(child));
}

// keep holds a strong reference because erasing this controller from the parent's children_ may
// drop its last owner while the method still runs.
void ViewController::removeFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    auto keep = shared_from_this();
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            siblings.erase(it);
            break;
        }
    }
    parent_ = nullptr;
}

// Walks up the parent_ links and returns the nearest ancestor of that class; the controller itself
// is not checked.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* n = dynamic_cast<NavigationController*>(p)) return n;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* t = dynamic_cast<TabBarController*>(p)) return t;
    return nullptr;
}

Window* ViewController::window() const { return view_ ? dynamic_cast<Window*>(view_->window()) : nullptr; }

// Made lazily, and only while the style is popover; for any other style this returns null, even if
// one was made earlier.
PopoverPresentationController* ViewController::popoverPresentationController() {
    if (modalPresentationStyle_ != ModalPresentationStyle::popover) return nullptr;
    if (!popover_) popover_ = std::make_unique<PopoverPresentationController>();
    return popover_.get();
}

// Only children whose loaded view lies inside this controller's view get appearance calls.
// Unloaded children, and children whose view is not yet added, are skipped.
std::vector<ViewController*> ViewController::childrenForAppearance() const {
    std::vector<ViewController*> out;
    for (auto& c : children_)
        if (c->view_ && view_ && c->view_->isDescendantOf(view_.get())) out.push_back(c.get());
    return out;
}

// A repeated call in the same direction is ignored, so nested containers and presentations can
// each send one. view() loads the view before viewWillAppear. The state is set before the callback
// runs, and the children follow their parent.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::appearing || appearance_ == Appearance::appeared) return;
        view();
        appearance_ = Appearance::appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::disappearing || appearance_ == Appearance::disappeared) return;
        appearance_ = Appearance::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* c : childrenForAppearance()) c->beginAppearanceTransition(appearing, animated);
}

// keep guards against a callback dropping the last owner. Only a transition in progress is ended;
// in any other state the call returns without reaching the children.
void ViewController::endAppearanceTransition() {
    auto keep = shared_from_this();
    if (appearance_ == Appearance::appearing) {
        // The view is laid out before it counts as on screen.
        if (view_ && view_->window()) view_->layoutIfNeeded();
        appearance_ = Appearance::appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (ViewController* c : childrenForAppearance()) c->endAppearanceTransition();
}

// The presenter is the topmost ancestor in containment, not necessarily this controller. The call
// is logged and dropped if that ancestor already presents something or is not in a window. The
// presenter owns presented_; the presented controller points back through the raw presenting_.
void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    if (!controller) return;
    ViewController* context = this;
    while (context->parent_) context = context->parent_;
    if (context->presented_) {
        log("Attempt to present a view controller on a view controller which is already presenting");
        return;
    }
    Window* window = context->window();
    if (!window) {
        log("Attempt to present a view controller whose presenter is not in a window");
        return;
    }
    auto contextHandle = context->shared_from_this();
    context->presented_ = controller;
    controller->presenting_ = context;
    controller->beingPresented_ = true;
    bool covers = coversPresenter(controller->modalPresentationStyle_);

    // The presented view fills the window and resizes with it. Appearance begins on the new
    // controller before the presenter's disappearance; the view is then added on top of the window
    // and laid out.
    auto view = controller->viewHandle();
    Rect bounds = window->bounds();
    view->setFrame(bounds);
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    controller->beginAppearanceTransition(true, animated);
    if (covers) context->beginAppearanceTransition(false, animated);
    window->addSubview(view);
    window->layoutIfNeeded();

    std::weak_ptr<ViewController> weakContext = contextHandle;
    std::weak_ptr<ViewController> weakController = controller;
    // Weak references keep a pending animation from holding either controller alive. The
    // presenter's view is removed only if the same controller is still presented, so a
    // presentation already dismissed leaves it in place.
    auto finish = [weakContext, weakController, covers, completion = std::move(completion)] {
        auto presented = weakController.lock();
        auto ctx = weakContext.lock();
        if (covers && ctx && ctx->view_ && ctx->presented_ == presented) ctx->view_->removeFromSuperview();
        if (ctx && covers) ctx->endAppearanceTransition();
        if (presented) {
            presented->endAppearanceTransition();
            presented->beingPresented_ = false;
        }
        if (completion) completion();
    };
    // When animated, the view starts one window height lower: in an 800-point-tall window it goes
    // from y 800 to 0 over 0.3 s and finish runs in the completion. Otherwise finish runs before
    // present returns.
    if (animated && View::areAnimationsEnabled()) {
        view->setFrame(bounds.offsetBy(0, bounds.height()));
        View::animate(
            kPresentationDuration, [view, bounds] { view->setFrame(bounds); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

// Works depth first, so the deepest presented controller goes first. Each one is hidden without
// animation, its view is removed, its appearance is ended and its link is cut. keep holds this
// controller while the chain below it is torn down.
void ViewController::removeFromPresentationChain() {
    if (presented_) presented_->removeFromPresentationChain();
    auto keep = shared_from_this();
    if (presented_) {
        presented_->beginAppearanceTransition(false, false);
        if (presented_->view_) presented_->view_->removeFromSuperview();
        presented_->endAppearanceTransition();
        presented_->presenting_ = nullptr;
        presented_.reset();
    }
}

// The context is this controller when it presents something, else its presenter, so a presented
// controller can dismiss itself. With neither, the call goes up to the parent; at a root that
// presents nothing, the completion runs at once.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ViewController* context = presented_ ? this : presenting_;
    if (!context) {
        if (parent_) {
            parent_->dismiss(animated, std::move(completion));
            return;
        }
        if (completion) completion();
        return;
    }
    auto contextHandle = context->shared_from_this();
    auto controller = context->presented_;
    // A second dismiss during the animation returns here, and its completion is not run.
    if (controller->beingDismissed_) return;
    // Whatever the dismissed controller presented goes with it, at once.
    controller->removeFromPresentationChain();

    Window* window = controller->window();
    bool covers = coversPresenter(controller->modalPresentationStyle_);
    controller->beingDismissed_ = true;
    controller->beginAppearanceTransition(false, animated);
    // For covering styles, the presenter's view is put back below the presented view at full
    // window size, so that it shows as the presented view slides away, and its appearance begins.
    if (covers && window && controller->view_) {
        auto ctxView = context->viewHandle();
        window->insertSubviewBelow(ctxView, controller->view_.get());
        ctxView->setFrame(window->bounds());
        context->beginAppearanceTransition(true, animated);
        window->layoutIfNeeded();
    }
    std::weak_ptr<ViewController> weakContext = contextHandle;
    // controller is captured strongly so it lives until the animation ends. presented_ is reset
    // only if it still points to that controller; presenting_ is cleared and the completion runs
    // last.
    auto finish = [weakContext, controller, covers, completion = std::move(completion)] {
        if (controller->view_) controller->view_->removeFromSuperview();
        controller->endAppearanceTransition();
        controller->beingDismissed_ = false;
        auto ctx = weakContext.lock();
        if (ctx && covers) ctx->endAppearanceTransition();
        if (ctx && ctx->presented_ == controller) ctx->presented_.reset();
        controller->presenting_ = nullptr;
        if (completion) completion();
    };
    // Slides the view down by one window height from its current frame; the view must still exist
    // and be in a window.
    if (animated && View::areAnimationsEnabled() && controller->view_ && window) {
        auto view = controller->view_;
        Rect to = view->frame().offsetBy(0, window->bounds().height());
        View::animate(
            kPresentationDuration, [view, to] { view->setFrame(to); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace platform
