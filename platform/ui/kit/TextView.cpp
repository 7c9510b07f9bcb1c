/*
 * Shows read-only multi-line text through one word-wrapping Label subview inside a scroll view,
 * padded by inset_. Each setter that can change the text's size calls changed(), which invalidates
 * the intrinsic size and requests layout. layoutSubviews then sizes the label to the width inside
 * the insets and derives the scroll content size from the label's height.
 */
#include "platform/ui/kit/TextView.h"

#include <algorithm>

namespace platform {

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    label_ = View::make<Label>();
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(LineBreakMode::byWordWrapping);
    label_->setFont(Font::systemFont(12));
    setBackgroundColor(Color::white());
    addSubview(label_);
}

void TextView::changed() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextView::setText(std::string text) {
    label_->setText(std::move(text));
    changed();
}

void TextView::setFont(const std::optional<Font>& font) {
    label_->setFont(font);
    changed();
}

void TextView::setTextColor(const Color& color) { label_->setTextColor(color); }

void TextView::setTextAlignment(TextAlignment alignment) { label_->setTextAlignment(alignment); }

void TextView::setLineBreakMode(LineBreakMode mode) {
    // Wrapping text that scrolls is never cut short; the mode matters for the last visible line
    // only when scrolling is off.
    label_->setLineBreakMode(isScrollEnabled() ? LineBreakMode::byWordWrapping : mode);
    changed();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    // The given inset gains 5 points of line padding left and right, so {8, 0, 8, 0} becomes the
    // default {8, 5, 8, 5}.
    inset_ = {inset.top, inset.left + 5, inset.bottom, inset.right + 5};
    changed();
}

void TextView::setScrollEnabled(bool enabled) {
    ScrollView::setScrollEnabled(enabled);
    changed();
}

Size TextView::intrinsicContentSizeForWidth(double width) const {
    double w = std::max(0.0, width - inset_.left - inset_.right);
    Size s = label_->sizeThatFits({w, 0});
    return {s.width + inset_.left + inset_.right, s.height + inset_.top + inset_.bottom};
}

Size TextView::intrinsicContentSize() const {
    // A scrolling view has no intrinsic size; otherwise the height is measured at the current
    // width, or at 10000 before it has one.
    if (isScrollEnabled()) return {noIntrinsicMetric, noIntrinsicMetric};
    double w = bounds().width() > 0 ? bounds().width() : 10000;
    Size s = intrinsicContentSizeForWidth(w);
    return {noIntrinsicMetric, s.height};
}

Size TextView::sizeThatFits(Size size) const {
    return intrinsicContentSizeForWidth(size.width > 0 ? size.width : 10000);
}

void TextView::layoutSubviews() {
    Rect b = bounds();
    double w = std::max(0.0, b.width() - inset_.left - inset_.right);
    Size s = label_->sizeThatFits({w, 0});
    // With scrolling the label is as tall as its text; without it the label fills the view inside
    // the insets.
    double h = isScrollEnabled() ? s.height : std::max(0.0, b.height() - inset_.top - inset_.bottom);
    label_->setFrame({inset_.left, inset_.top, w, h});
    // The content size is set before ScrollView::layoutSubviews runs.
    setContentSize({b.width(), s.height + inset_.top + inset_.bottom});
    ScrollView::layoutSubviews();
}

}  // namespace platform
