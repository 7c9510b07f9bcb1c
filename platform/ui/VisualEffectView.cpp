/*
 * Picks a fixed tint for each blur style and keeps the content subview sized to the effect view's
 * bounds. Changing the effect only marks the view for redrawing.
 */
#include "platform/ui/VisualEffectView.h"

namespace platform {

Color BlurEffect::tint() const {
    switch (style) {
    case Style::extraLight: return Color::white(0.97, 0.6);
    case Style::light: return Color::white(0.97, 0.35);
    case Style::regular:
    case Style::prominent: return Color::white(0.9, 0.25);
    case Style::dark:
    // dark and systemMaterialDark break out to the dark tint below, as would any value outside the
    // listed cases.
    case Style::systemMaterialDark: break;
    }
    return Color::rgba(0.07, 0.07, 0.09, 0.55);
}

VisualEffectView::VisualEffectView(std::optional<BlurEffect> effect)
    : effect_(effect), contentView_(View::make<View>()) {
    contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    addSubview(contentView_);
}

void VisualEffectView::setEffect(std::optional<BlurEffect> effect) {
    effect_ = effect;
    setNeedsDisplay();
}

void VisualEffectView::layoutSubviews() {
    View::layoutSubviews();
    // The frame is set only when it differs, so a layout pass leaves an already matching frame
    // alone.
    if (!(contentView_->frame() == Rect{0, 0, bounds().width(), bounds().height()}))
        contentView_->setFrame({0, 0, bounds().width(), bounds().height()});
}

}  // namespace platform
