/*
 * Runs a bottom bar of title buttons and a set of child controllers, showing one of them at a
 * time. A button tap calls onSelect, which goes to setSelectedIndex; that recolours the bar and,
 * when the screen changes, hands off to showSelected. showSelected swaps the child views, with
 * appearance transitions when visible. Before the view loads, a selection is only stored, and
 * viewDidLoad adds the bar and shows it. shown_ tracks the child whose view is installed, which
 * may lag behind selected_.
 */
#include "platform/ui/kit/TabBarController.h"

namespace platform {

namespace {
constexpr double kBarHeight = 49;
}  // namespace

TabBar::TabBar() {
    setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 0.94));
    setAccessibilityIdentifier("tabBar");
}

void TabBar::setItems(const std::vector<std::string>& titles, std::size_t selected) {
    // Buttons are rebuilt only when the count changes; otherwise only their titles and colours are
    // updated.
    if (buttons_.size() != titles.size()) {
        for (auto& b : buttons_) b->removeFromSuperview();
        buttons_.clear();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto b = View::make<Button>(ButtonType::system);
            b->titleLabel()->setFont(Font::systemFont(12, FontWeight::medium));
            b->addAction(
                [this, i](Control&) {
                    if (onSelect) onSelect(i);
                },
                ControlEvent::touchUpInside);
            addSubview(b);
            buttons_.push_back(b);
        }
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        buttons_[i]->setTitle(titles[i]);
        buttons_[i]->setTitleColor(i == selected ? Color::systemBlue() : Color::gray());
    }
    setNeedsLayout();
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (buttons_.empty()) return;
    double w = bounds().width() / static_cast<double>(buttons_.size());
    bool rtl = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Right to left mirrors the slots: with three buttons, button 0 takes slot 2.
        std::size_t slot = rtl ? buttons_.size() - 1 - i : i;
        buttons_[i]->setFrame({w * static_cast<double>(slot), 0, w, kBarHeight});
    }
}

TabBar* TabBarController::tabBar() {
    if (!bar_) {
        bar_ = View::make<TabBar>();
        // Whichever call comes first creates the bar and connects its taps to selection.
        bar_->onSelect = [this](std::size_t i) { setSelectedIndex(i); };
    }
    return bar_.get();
}

void TabBarController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->addSubview(std::static_pointer_cast<View>(tabBar()->self()));
    refreshBar();
    // Nothing was shown before, so there is no previous screen to remove.
    showSelected(nullptr);
}

void TabBarController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    Rect b = view()->bounds();
    // Example: view height 844 and bottom safe inset 34 give a bar 83 high starting at y = 761.
    double h = kBarHeight + view()->safeAreaInsets().bottom;
    tabBar()->setFrame({0, b.height() - h, b.width(), h});
    // Resized only if its view is installed in this controller's view.
    if (auto* c = selectedViewController(); c && c->isViewLoaded() && c->view()->superview() == view()) {
        c->view()->setFrame(b);
        // The screen runs under the bar; its safe area ends above it.
        setSafeAreaInsetsForBars(*c, {0, 0, tabBar()->isHidden() ? 0 : kBarHeight, 0});
    }
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
    // Appearance calls go only to the child whose view is actually installed.
    if (auto* c = selectedViewController(); c && c == shown_) return {c};
    return {};
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ < controllers_.size() ? controllers_[selected_].get() : nullptr;
}

void TabBarController::refreshBar() {
    std::vector<std::string> titles;
    for (auto& c : controllers_) titles.push_back(c->title());
    tabBar()->setItems(titles, selected_);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    ViewController* previous = shown_;
    bool visible = isVisible();
    // The old screen's removal is wrapped in a disappearance transition only when this controller
    // is visible.
    if (previous && visible) previous->beginAppearanceTransition(false, false);
    if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    if (previous && visible) previous->endAppearanceTransition();
    shown_ = nullptr;
    for (auto& c : controllers_) c->removeFromParent();
    controllers_ = std::move(controllers);
    for (auto& c : controllers_) addChild(c);
    // A selection past the end of the new list falls back to the first screen.
    if (selected_ >= controllers_.size()) selected_ = 0;
    // Before the view loads, the bar and the child views wait for viewDidLoad.
    if (isViewLoaded()) {
        refreshBar();
        showSelected(nullptr);
    }
}

void TabBarController::setSelectedIndex(std::size_t index) {
    if (index >= controllers_.size()) return;
    ViewController* previous = shown_;
    selected_ = index;
    // The index is stored even before loading, so viewDidLoad shows the chosen screen.
    if (!isViewLoaded()) return;
    refreshBar();
    // Reselecting the shown screen only refreshes the bar.
    if (previous == controllers_[index].get()) return;
    showSelected(previous);
}

void TabBarController::showSelected(ViewController* previous) {
    ViewController* next = selectedViewController();
    if (next) next->loadViewIfNeeded();
    bool visible = isVisible();
    if (previous && visible) previous->beginAppearanceTransition(false, false);
    if (next && visible) next->beginAppearanceTransition(true, false);
    if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    if (next) {
        auto v = next->viewHandle();
        v->setFrame(view()->bounds());
        setSafeAreaInsetsForBars(*next, {0, 0, tabBar()->isHidden() ? 0 : kBarHeight, 0});
        // Inserted below the bar so the bar stays on top.
        view()->insertSubviewBelow(v, tabBar());
    }
    shown_ = next;
    if (visible) {
        // Lays out before ending the transitions, so the screens finish appearing with final
        // frames.
        view()->layoutIfNeeded();
        if (previous) previous->endAppearanceTransition();
        if (next) next->endAppearanceTransition();
    }
}

}  // namespace platform
