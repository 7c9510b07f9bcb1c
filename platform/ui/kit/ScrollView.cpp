/*
 * Scrolls by moving the view's own bounds origin, so the content offset is that origin and
 * subviews laid out in content coordinates move with it. Every move goes through applyOffset,
 * which moves the bounds, briefly shows the indicator and notifies the subclass and the delegate.
 * Offsets come from direct setting, animated by a 60 Hz timer, from wheel distances in scrollBy
 * and from window-driven drags. The allowed range comes from the content size and the adjusted
 * insets, and layoutSubviews pulls the offset back into that range and places the indicator.
 */
#include "platform/ui/kit/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kIndicatorWidth = 3;
constexpr double kIndicatorInset = 3;
// Seconds an animated setContentOffset takes; at one tick per 1/60 s that is about 18 steps.
constexpr double kScrollAnimation = 0.3;
}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    // Made once and kept on top of later subviews by didAddSubview.
    indicator_ = View::make<View>();
    indicator_->setBackgroundColor(Color::black().withAlphaComponent(0.35));
    indicator_->layer().setCornerRadius(kIndicatorWidth / 2);
    indicator_->setUserInteractionEnabled(false);
    // Starts invisible; only flashIndicator makes it visible, and its timer hides it again.
    indicator_->setAlpha(0);
    indicator_->setAccessibilityIdentifier("scrollIndicator");
    addSubview(indicator_);
}

ScrollView::~ScrollView() {
    // Stops timers that are still pending, so the repeating animation timer does not keep ticking
    // after the view is gone.
    if (indicatorTimer_) indicatorTimer_->invalidate();
    if (animationTimer_) animationTimer_->invalidate();
}

void ScrollView::setContentSize(Size size) {
    // An unchanged size causes no relayout.
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

void ScrollView::setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
    adjustment_ = behavior;
    setNeedsLayout();
}

void ScrollView::safeAreaInsetsDidChange() {
    View::safeAreaInsetsDidChange();
    setNeedsLayout();
}

EdgeInsets ScrollView::adjustedContentInset() const {
    using Behavior = ScrollViewContentInsetAdjustmentBehavior;
    EdgeInsets e = contentInset_;
    // With never, the safe area is ignored and the raw inset is returned.
    if (adjustment_ == Behavior::never) return e;
    const EdgeInsets safe = safeAreaInsets();
    const bool always = adjustment_ == Behavior::always;
    // Automatic: a screen's scroll view runs under its bars, so the vertical edges always adjust.
    const bool vertical =
        always || adjustment_ == Behavior::automatic || canScrollVertically() || alwaysBounceVertical_;
    // Left and right adjust only with always or when the content is wider than the view.
    const bool horizontal = always || canScrollHorizontally();
    if (vertical) {
        e.top += safe.top;
        e.bottom += safe.bottom;
    }
    if (horizontal) {
        e.left += safe.left;
        e.right += safe.right;
    }
    return e;
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    showsVertical_ = shows;
    if (!shows) indicator_->setAlpha(0);
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }

Point ScrollView::minimumContentOffset() const {
    EdgeInsets e = adjustedContentInset();
    return {-e.left, -e.top};
}

Point ScrollView::maximumContentOffset() const {
    EdgeInsets e = adjustedContentInset();
    Point lo = minimumContentOffset();
    // Example: content height 1000, bottom inset 34 and view height 800 give y = 234. Content of
    // 500 gives -266, which the max raises to the minimum, so short content cannot scroll.
    double x = contentSize_.width + e.right - bounds().width();
    double y = contentSize_.height + e.bottom - bounds().height();
    return {std::max(lo.x, x), std::max(lo.y, y)};
}

bool ScrollView::canScrollVertically() const {
    EdgeInsets e = contentInset_;
    // Uses the raw inset because adjustedContentInset calls this method. The 0.5 margin means
    // content 600.3 high in a 600-high view does not count as scrollable.
    return contentSize_.height + e.top + e.bottom > bounds().height() + 0.5;
}

bool ScrollView::canScrollHorizontally() const {
    EdgeInsets e = contentInset_;
    return contentSize_.width + e.left + e.right > bounds().width() + 0.5;
}

Point ScrollView::clamped(Point offset) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void ScrollView::applyOffset(Point offset) {
    Rect b = bounds();
    // A move below 1e-9 in both axes does nothing, so there is no flash and no delegate call.
    if (std::fabs(b.x() - offset.x) < 1e-9 && std::fabs(b.y() - offset.y) < 1e-9) return;
    // Holds a strong reference for the rest of the call, so the view outlives a subclass or
    // delegate callback that releases it.
    auto keep = self();
    setBounds({offset, b.size});
    flashIndicator();
    setNeedsLayout();
    contentOffsetDidChange();
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // A running animation is cancelled first, so the newest request wins, whether or not it is
    // animated.
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_.reset();
    }
    if (!animated) {
        // Applied as given, without clamping; scrollBy and scrollRectToVisible clamp before
        // calling.
        applyOffset(offset);
        return;
    }
    Point from = contentOffset();
    TimePoint start = RunLoop::main().now();
    std::weak_ptr<View> weak = weakSelf();
    animationTimer_ =
        Timer::scheduledTimer(seconds(1.0 / 60), Timer::Repeats::yes, [weak, from, offset, start](Timer& t) {
            auto v = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!v) {
                t.invalidate();
                return;
            }
            // Progress runs from 0 to 1 over kScrollAnimation seconds of real time, so a late tick
            // catches up.
            double p = std::chrono::duration<double>(RunLoop::main().now() - start).count() / kScrollAnimation;
            p = std::clamp(p, 0.0, 1.0);
            // Ease-out: at p = 0.5 the offset is already 0.75 of the way there.
            double e = 1 - (1 - p) * (1 - p);
            v->applyOffset({from.x + (offset.x - from.x) * e, from.y + (offset.y - from.y) * e});
            if (p >= 1) {
                t.invalidate();
                // Clearing the timer lets layoutSubviews clamp the offset again.
                v->animationTimer_.reset();
            }
        });
}

bool ScrollView::scrollBy(double dx, double dy) {
    if (!scrollEnabled_) return false;
    Point before = contentOffset();
    Point target = clamped({before.x + dx, before.y + dy});
    // Returns false when the clamped target equals the current offset, for example at the end of
    // the content.
    if (target == before) return false;
    setContentOffset(target, false);
    return true;
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = contentOffset();
    Rect b = bounds();
    EdgeInsets e = adjustedContentInset();
    double top = o.y + e.top, bottom = o.y + b.height() - e.bottom;
    // Example: offset 0, height 600, insets 0 top and 83 bottom give a visible band of 0 to 517. A
    // rect ending at 700 gives o.y = 700 - 600 + 83 = 183.
    if (rect.minY() < top)
        o.y = rect.minY() - e.top;
    else if (rect.maxY() > bottom)
        o.y = rect.maxY() - b.height() + e.bottom;
    setContentOffset(clamped(o), animated);
}

void ScrollView::beginDragging() {
    dragging_ = true;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(double dx, double dy) {
    if (!scrollEnabled_) return;
    // Content follows the finger: moving the finger up scrolls towards the end.
    Point o = contentOffset();
    // The finger's movement is negated. x is left alone when nothing scrolls horizontally.
    Point target{canScrollHorizontally() ? o.x - dx : o.x, o.y - dy};
    applyOffset(clamped(target));
}

void ScrollView::endDragging() {
    dragging_ = false;
    if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, false);
}

void ScrollView::flashIndicator() {
    // Only the vertical indicator exists, so there is no flash without vertical scrolling or when
    // it is turned off.
    if (!showsVertical_ || !canScrollVertically()) return;
    indicator_->setAlpha(1);
    if (indicatorTimer_) indicatorTimer_->invalidate();
    // The timer holds the indicator weakly and does not keep it alive.
    std::weak_ptr<View> weak = indicator_;
    indicatorTimer_ = Timer::scheduledTimer(seconds(0.6), Timer::Repeats::no, [weak](Timer&) {
        if (auto v = weak.lock()) v->setAlpha(0);
    });
}

void ScrollView::didAddSubview(View* subview) {
    View::didAddSubview(subview);
    // Keeps the indicator above content that is added after it.
    if (indicator_ && subview != indicator_.get()) bringSubviewToFront(indicator_.get());
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // Keep the offset valid when the content or the bounds shrank (not while dragging).
    if (!dragging_ && !animationTimer_) {
        Point c = clamped(contentOffset());
        if (!(c == contentOffset())) setBounds({c, bounds().size});
    }
    Rect b = bounds();
    EdgeInsets e = adjustedContentInset();
    double total = contentSize_.height + e.top + e.bottom;
    if (total > 0 && b.height() > 0) {
        // Example: height 600, no insets, content 1800. Then track = 594 and h = max(36, 594 *
        // 600/1800) = 198. range = 1200, so at y = 600 p = 0.5 and the indicator sits at 600 + 3 +
        // 396 * 0.5 = 801.
        double track = b.height() - e.top - e.bottom - 2 * kIndicatorInset;
        double h = std::max(36.0, track * std::min(1.0, b.height() / total));
        double range = std::max(1e-9, total - b.height());
        double p = std::clamp((b.y() + e.top) / range, 0.0, 1.0);
        double y = b.y() + e.top + kIndicatorInset + (track - h) * p;
        indicator_->setFrame({b.maxX() - kIndicatorWidth - kIndicatorInset, y, kIndicatorWidth, std::max(0.0, h)});
    }
}

}  // namespace platform
