/*
 * Draws eight round-capped spokes around the centre. While the view animates and sits in a window,
 * a repeating timer moves the brightest spoke on by one every eighth of a second. Stopping,
 * leaving the window or destruction invalidates that timer. Style sets the size, colour sets the
 * tint, and hidesWhenStopped decides whether stopping also hides the view.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cairo.h>

#include <cmath>

namespace platform {

namespace {
constexpr int kSpokes = 8;
}

// Starts at its intrinsic size (20 by 20 for medium) and hidden, which matches a stopped indicator
// with hidesWhenStopped on. It takes no touches.
ActivityIndicatorView::ActivityIndicatorView(Style style) : View({0, 0, 0, 0}), style_(style) {
    Size s = intrinsicContentSize();
    setBounds({0, 0, s.width, s.height});
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(Style style) {
    if (style == style_) return;
    style_ = style;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const Color& color) {
    if (color == color_) return;
    color_ = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, the view stays visible; a new setting takes effect at the next stop.
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    updateTimer();
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    updateTimer();
}

// Moving into or out of a window starts or stops the timer through updateTimer().
void ActivityIndicatorView::didMoveToWindow() { updateTimer(); }

void ActivityIndicatorView::updateTimer() {
    // The spokes turn only while animating on screen.
    bool wanted = animating_ && window() != nullptr;
    if (!wanted) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    // An existing timer is kept, so repeated starts never stack timers.
    if (timer_) return;
    // The timer holds the view weakly. Once the view is gone, the next tick invalidates the timer
    // itself.
    std::weak_ptr<ActivityIndicatorView> weak = selfAs<ActivityIndicatorView>();
    timer_ = Timer::scheduledTimer(seconds(1.0 / kSpokes), Timer::Repeats::yes, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        // Eight ticks a second over eight spokes make one full turn per second.
        self->phase_ = (self->phase_ + 1) % kSpokes;
        self->setNeedsDisplay();
    });
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    double side = style_ == Style::large ? 37 : 20;
    return {side, side};
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect&) {
    Rect b{0, 0, bounds().width(), bounds().height()};
    // The geometry follows the style's size rather than the bounds and is centred in the bounds.
    // For medium: side 20, outer 10, inner 4.5, line width 2. Each spoke ends at 9, so its round
    // cap reaches 10.
    double side = intrinsicContentSize().width;
    double outer = side / 2, inner = outer * 0.45, width = side * (style_ == Style::large ? 0.11 : 0.1);
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < kSpokes; ++i) {
        // Brightest at the phase spoke, fading behind it.
        int age = (phase_ - i + kSpokes) % kSpokes;
        double alpha = 1.0 - 0.8 * age / double(kSpokes - 1);
        // Spoke 0 points up (angle -π/2, with y growing downward). Higher indices go clockwise, so
        // the bright spoke travels clockwise as the phase grows.
        double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        cairo_set_source_rgba(cr, color_.red, color_.green, color_.blue, color_.alpha * alpha);
        cairo_move_to(cr, std::cos(angle) * inner, std::sin(angle) * inner);
        cairo_line_to(cr, std::cos(angle) * (outer - width / 2), std::sin(angle) * (outer - width / 2));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace platform
