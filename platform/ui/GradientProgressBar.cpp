/*
 * Builds the bar from a clipped, non-interactive fill subview that carries a left-to-right
 * gradient layer. Both setProgress and layoutSubviews size the fill to progress times the bar's
 * width, then match the gradient layer to the fill's bounds.
 */
#include "platform/ui/GradientProgressBar.h"

#include <algorithm>

namespace platform {

GradientProgressBar::GradientProgressBar(const Rect& frame) : View(frame) {
    fill_ = View::make<View>();
    fill_->setUserInteractionEnabled(false);
    fill_->setClipsToBounds(true);
    gradient_ = GradientLayer::make();
    gradient_->setStartPoint({0, 0.5});
    gradient_->setEndPoint({1, 0.5});
    fill_->layer().addSublayer(gradient_);
    addSubview(fill_);
    // Starts with two white stops, so the fill shows as plain white until colours are set.
    setGradientColors({Color::white(), Color::white()});
}

void GradientProgressBar::setGradientColors(std::vector<Color> colors) {
    if (colors == gradientColors_) return;
    gradientColors_ = std::move(colors);
    gradient_->setColors(gradientColors_);
    fill_->setNeedsDisplay();
}

void GradientProgressBar::setProgress(float progress, bool animated) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    // Clamping before the comparison means an out-of-range call such as 1.3 right after 1.0 does
    // nothing.
    if (progress == progress_) return;
    progress_ = progress;
    const Rect target = fillFrame();
    if (animated && fill_->frame() != target) {
        View::animate(kAnimationDuration, 0, AnimationOptions::curveEaseOut | AnimationOptions::beginFromCurrentState,
                      [&] { fill_->setFrame(target); });
    } else {
        View::performWithoutAnimation([&] { fill_->setFrame(target); });
    }
    gradient_->setFrame(fill_->bounds());
}

Rect GradientProgressBar::fillFrame() const {
    const Rect b = bounds();
    // A bar 300 wide at progress 0.25 gives a fill 75 wide and full height, anchored at the left
    // edge.
    return {0, 0, b.width() * progress_, b.height()};
}

void GradientProgressBar::layoutSubviews() {
    View::layoutSubviews();
    // Unchanged frames leave a running animation of the fill alone.
    fill_->setFrame(fillFrame());
    // The fill's corners follow the bar's but are capped at half the height, so a pill-shaped
    // track keeps a pill-shaped fill.
    fill_->layer().setCornerRadius(std::min(layer().cornerRadius(), bounds().height() / 2));
    gradient_->setFrame(fill_->bounds());
}

}  // namespace platform
