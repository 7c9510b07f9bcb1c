/*
 * Keeps a label's text and style, and routes every setter through changed(). changed() clears the
 * measurement cache, redraws, and invalidates the intrinsic size only for changes that affect
 * size. Measurement uses the stored style through a small cache keyed by width. Drawing uses
 * effectiveStyle, which adds the layout direction, a dimmed colour when disabled and a shrunk font
 * when fitting one line.
 */
#include "platform/ui/Label.h"

#include <cmath>

namespace platform {

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setContentHuggingPriority(251, LayoutConstraintAxis::horizontal);
    setContentHuggingPriority(251, LayoutConstraintAxis::vertical);
    setContentMode(ContentMode::redraw);
}

void Label::changed(bool affectsSize) {
    measureCache_.clear();
    if (affectsSize) invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::string text) {
    requireMainThread();
    if (text == text_) return;
    text_ = std::move(text);
    changed(true);
}

void Label::setFont(const std::optional<Font>& font) {
    requireMainThread();
    // A null font falls back to the default font before the comparison, so setting it again while
    // the default is already in use does nothing.
    Font f = font ? *font : Font::defaultFont();
    if (f == style_.font) return;
    style_.font = std::move(f);
    changed(true);
}

void Label::setTextColor(const Color& color) {
    requireMainThread();
    if (color == style_.color) return;
    style_.color = color;
    changed(false);
}

void Label::setTextAlignment(TextAlignment alignment) {
    requireMainThread();
    if (alignment == style_.alignment) return;
    style_.alignment = alignment;
    changed(false);
}

void Label::setNumberOfLines(int lines) {
    requireMainThread();
    if (lines == style_.numberOfLines) return;
    style_.numberOfLines = lines;
    changed(true);
}

void Label::setLineBreakMode(LineBreakMode mode) {
    requireMainThread();
    if (mode == style_.lineBreakMode) return;
    style_.lineBreakMode = mode;
    changed(true);
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    requireMainThread();
    if (adjusts == adjustsFontSizeToFitWidth_) return;
    adjustsFontSizeToFitWidth_ = adjusts;
    changed(false);
}

void Label::setMinimumScaleFactor(double factor) {
    requireMainThread();
    if (factor == minimumScaleFactor_) return;
    minimumScaleFactor_ = factor;
    changed(false);
}

void Label::setPreferredMaxLayoutWidth(double width) {
    requireMainThread();
    if (width == preferredMaxLayoutWidth_) return;
    preferredMaxLayoutWidth_ = width;
    changed(true);
}

void Label::setEnabled(bool enabled) {
    requireMainThread();
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed(false);
}

TextStyle Label::effectiveStyle() const {
    TextStyle s = style_;
    s.rightToLeft = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    // Disabled text keeps 45% of its alpha, so an opaque colour is drawn at 0.45.
    if (!enabled_) s.color = s.color.withAlphaComponent(s.color.alpha * 0.45);
    // Shrinking applies only to one-line labels with a laid-out width and a positive minimum
    // factor, and the fitted size is used only when it is smaller.
    if (adjustsFontSizeToFitWidth_ && minimumScaleFactor_ > 0 && bounds().width() > 0 && style_.numberOfLines == 1) {
        double size = TextLayout::fittingFontSize(text_, s, bounds().width(), minimumScaleFactor_);
        if (size < s.font.pointSize()) s.font = s.font.withSize(size);
    }
    return s;
}

// Only a multi-line label without a preferred max width needs a width to know its height.
bool Label::intrinsicHeightDependsOnWidth() const { return style_.numberOfLines != 1 && preferredMaxLayoutWidth_ <= 0; }

Size Label::measured(double width) const {
    for (const auto& [w, size] : measureCache_)
        if (w == width) return size;
    Size size = TextLayout::measure(text_, style_, width);
    // The cache holds at most four widths; when it is full, the oldest entry is dropped before the
    // new one is appended.
    if (measureCache_.size() >= 4) measureCache_.erase(measureCache_.begin());
    measureCache_.emplace_back(width, size);
    return size;
}

Size Label::intrinsicContentSize() const {
    // Width 0 measures the text unwrapped, while a positive preferred max width wraps it at that
    // width instead.
    return measured(preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : 0);
}

Size Label::intrinsicContentSizeForWidth(double width) const {
    // One-line labels, and widths of zero or less, ignore the width offered.
    if (width <= 0 || style_.numberOfLines == 1) return intrinsicContentSize();
    Size natural = measured(0);
    Size wrapped = measured(width);
    // The width it asks for is its one-line width; the height is what it takes at `width`.
    return {natural.width, wrapped.height};
}

Size Label::sizeThatFits(Size size) const {
    // Only multi-line labels wrap at the offered width; this measures directly and bypasses the
    // cache.
    return TextLayout::measure(text_, style_, size.width > 0 && style_.numberOfLines != 1 ? size.width : 0);
}

void Label::draw(cairo_t* cr, const Rect& rect) {
    (void)rect;
    // Text is laid out in the bounds shifted to the origin, with the effective style rather than
    // the stored one.
    TextLayout::draw(cr, text_, effectiveStyle(), bounds().offsetBy(-bounds().x(), -bounds().y()));
}

}  // namespace platform
