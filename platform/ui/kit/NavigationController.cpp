/*
 * Keeps a stack of child controllers and shows only the top one's view, under a bar with its title
 * and a back button. Push, pop and setViewControllers change the stack and the child links first,
 * then, once the view is loaded, call show. show sends appearance callbacks, puts the incoming
 * view below the bar, and either swaps at once or slides both views before removing the outgoing
 * one. updateBar refreshes the bar after each change and does nothing until viewDidLoad has built
 * it.
 */
#include "platform/ui/kit/NavigationController.h"

namespace platform {

namespace {
constexpr double kBarHeight = 44;
constexpr double kPushDuration = 0.3;
}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
    // A null root leaves the stack empty.
    if (rootViewController) {
        addChild(rootViewController);
        stack_.push_back(std::move(rootViewController));
    }
}

void NavigationController::viewDidLoad() {
    ViewController::viewDidLoad();
    bar_ = View::make<View>();
    bar_->setAccessibilityIdentifier("navigationBar");
    barTitle_ = View::make<Label>();
    barTitle_->setFont(Font::systemFont(17, FontWeight::semibold));
    barTitle_->setTextAlignment(TextAlignment::center);
    backButton_ = View::make<Button>(ButtonType::system);
    backButton_->setTitle("Back");
    backButton_->addTarget(this, &NavigationController::backTapped, ControlEvent::touchUpInside);
    bar_->addSubview(barTitle_);
    bar_->addSubview(backButton_);
    // Only the top controller's view is added at load; show adds the others when they come on top.
    if (!stack_.empty()) {
        auto v = stack_.back()->viewHandle();
        v->setFrame(view()->bounds());
        view()->addSubview(v);
    }
    // Added last so the bar is drawn above the content.
    view()->addSubview(bar_);
    updateBar();
}

void NavigationController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    Rect b = view()->bounds();
    double top = view()->safeAreaInsets().top;
    // The bar sits under the top safe-area inset; the title keeps 80 points free on each side, so
    // a width of 375 gives a title 215 wide at x 80, clear of the 72-wide back button.
    bar_->setFrame({0, top, b.width(), kBarHeight});
    barTitle_->setFrame({80, 0, std::max(0.0, b.width() - 160), kBarHeight});
    backButton_->setFrame({8, 0, 72, kBarHeight});
    // The top view is resized only while it is this controller's direct subview and not animating,
    // so a layout pass during a push does not snap the sliding view into place.
    if (auto* top = topViewController();
        top && top->isViewLoaded() && top->view()->superview() == view() && !top->view()->hasAnimations())
        top->view()->setFrame(b);
}

std::vector<ViewController*> NavigationController::childrenForAppearance() const {
    if (stack_.empty()) return {};
    return {stack_.back().get()};
}

void NavigationController::updateBar() {
    if (!bar_) return;
    auto* top = topViewController();
    std::string title = top ? top->title() : "";
    barTitle_->setText(title);
    backButton_->setHidden(stack_.size() < 2);
    // The bar hides when asked to, or when it would show neither a title nor a back button.
    bar_->setHidden(barHidden_ || (title.empty() && stack_.size() < 2));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    updateBar();
}

void NavigationController::backTapped() { popViewController(true); }

void NavigationController::show(const std::shared_ptr<ViewController>& incoming,
                                const std::shared_ptr<ViewController>& outgoing, bool animated, bool forward) {
    bool visible = isVisible();
    // The slide runs only when the view is visible and animations are enabled; appearance
    // callbacks are sent only when visible.
    animated = animated && visible && View::areAnimationsEnabled();
    Rect b = view()->bounds();
    auto in = incoming ? incoming->viewHandle() : nullptr;
    if (visible) {
        if (outgoing) outgoing->beginAppearanceTransition(false, animated);
        if (incoming) incoming->beginAppearanceTransition(true, animated);
    }
    if (in) {
        in->setFrame(b);
        if (bar_)
            view()->insertSubviewBelow(in, bar_.get());
        else
            view()->addSubview(in);
    }
    updateBar();
    // Runs at once or when the slide ends; the outgoing view stays when it is the incoming view
    // itself, and the captured pointers keep both controllers alive until then.
    auto finish = [outgoing, incoming, visible] {
        if (outgoing && outgoing->isViewLoaded() && outgoing->view() != (incoming ? incoming->view() : nullptr))
            outgoing->view()->removeFromSuperview();
        if (visible) {
            if (outgoing) outgoing->endAppearanceTransition();
            if (incoming) incoming->endAppearanceTransition();
        }
    };
    if (!animated || !in) {
        finish();
        return;
    }
    // Forward, the incoming view starts one width to the right and the outgoing one drifts 30%
    // left, so at width 320 they end at 0 and -96. Backward the signs flip, and the outgoing view
    // is brought to the front so it slides away over the returning one.
    double dir = forward ? 1 : -1;
    in->setFrame(b.offsetBy(dir * b.width(), 0));
    auto out = outgoing && outgoing->isViewLoaded() ? outgoing->viewHandle() : nullptr;
    if (!forward && out) view()->bringSubviewToFront(out.get());
    View::animate(
        kPushDuration,
        [in, out, b, dir] {
            in->setFrame(b);
            if (out) out->setFrame(b.offsetBy(-dir * b.width() * 0.3, 0));
        },
        [finish](bool) { finish(); });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller) return;
    auto outgoing = stack_.empty() ? nullptr : stack_.back();
    addChild(controller);
    stack_.push_back(controller);
    if (isViewLoaded()) show(controller, outgoing, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root is never popped; a stack of fewer than two gives null.
    if (stack_.size() < 2) return nullptr;
    auto outgoing = stack_.back();
    stack_.pop_back();
    auto incoming = stack_.back();
    if (isViewLoaded()) show(incoming, outgoing, animated, false);
    // The popped controller leaves its parent only after show has started the transition.
    outgoing->removeFromParent();
    return outgoing;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    auto outgoing = stack_.empty() ? nullptr : stack_.back();
    for (auto& c : stack_) c->removeFromParent();
    stack_.clear();
    for (auto& c : controllers) {
        addChild(c);
        stack_.push_back(c);
    }
    auto incoming = stack_.empty() ? nullptr : stack_.back();
    // Nothing is shown again when the top controller stays the same.
    if (isViewLoaded() && incoming != outgoing) show(incoming, outgoing, animated, true);
}

}  // namespace platform
