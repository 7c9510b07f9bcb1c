/*
 * Implements a single-line editable text control whose text is kept as UTF-8 in text_, while the
 * caret and selection are a TextRange counted in UTF-16 units and converted to byte offsets
 * through the utf16 helpers whenever text is sliced or measured. Typing, deletion, cut and paste
 * all go through replace(), which asks the delegate, rewrites text_, collapses the caret after the
 * inserted text and sends editingChanged. becomeFirstResponder and resignFirstResponder flip
 * editing_, which decides the left view's visibility and whether draw() paints a caret or a
 * selection. textRect() comes from the border padding and leftViewRect(), and caretX() and draw()
 * measure text inside it, shifting long text left so the caret stays visible.
 */
#include "platform/ui/kit/TextField.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/kit/Pasteboard.h"

namespace platform {

namespace {
// Width of the painted caret; it is also added to the intrinsic width and used in draw's overflow
// check, so a caret after the last character is not clipped.
constexpr double kCaretWidth = 2;
// Horizontal inset on each side: 0 without a border and 7 for every bordered style;
// intrinsicContentSize also adds 10 to the height whenever this is non-zero.
double paddingFor(TextBorderStyle style) { return style == TextBorderStyle::none ? 0 : 7; }
}  // namespace

TextField::TextField(const Rect& frame) : Control(frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::center);
}

TextField::~TextField() = default;

void TextField::setText(std::string text) {
    text_ = std::move(text);
    std::size_t end = utf16::length(text_);
    // The caret goes after the last character, counted in UTF-16 units, so "a" followed by one
    // character outside the basic plane puts it at {3, 0}.
    selection_ = {end, 0};
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::string placeholder, Color color) {
    placeholder_ = std::move(placeholder);
    placeholderColor_ = color;
    setNeedsDisplay();
}

void TextField::setFont(const std::optional<Font>& font) {
    // A nullopt font leaves the current font and the size unchanged.
    if (!font) return;
    font_ = *font;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    // Only roundedRect also fills a clear background with white; line and bezel get a 1-point
    // black border, and none changes no layer property, so a border set earlier stays.
    if (style == TextBorderStyle::roundedRect) {
        layer().setCornerRadius(5);
        layer().setBorderWidth(0.5);
        layer().setBorderColor(Color::rgba(0.78, 0.78, 0.8));
        if (backgroundColor().isClear()) setBackgroundColor(Color::white());
    } else if (style == TextBorderStyle::line || style == TextBorderStyle::bezel) {
        layer().setBorderWidth(1);
        layer().setBorderColor(Color::black());
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old left view leaves the view tree before the new one is added; passing null just clears
    // it.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    updateLeftViewVisibility();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    updateLeftViewVisibility();
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::updateLeftViewVisibility() {
    if (!leftView_) return;
    // Mode never matches none of the cases, so it always hides the view; whileEditing and
    // unlessEditing follow editing_, which is why the focus methods call this after changing it.
    bool shown = leftViewMode_ == TextFieldViewMode::always ||
                 (leftViewMode_ == TextFieldViewMode::whileEditing && editing_) ||
                 (leftViewMode_ == TextFieldViewMode::unlessEditing && !editing_);
    leftView_->setHidden(!shown);
}

Rect TextField::leftViewRect() const {
    if (!leftView_ || leftView_->isHidden()) return {};
    Size s = leftView_->bounds().size;
    // A view with no size yet falls back to its intrinsic size; negative sizes clamp to zero. The
    // rect sits at x 0, centred vertically: a 20x20 view in a 44-high field gets y 12.
    if (s.width <= 0 && s.height <= 0) s = leftView_->intrinsicContentSize();
    s = {std::max(0.0, s.width), std::max(0.0, s.height)};
    return {0, (bounds().height() - s.height) / 2, s.width, s.height};
}

Rect TextField::textRect() const {
    double pad = paddingFor(borderStyle_);
    Rect r = bounds().insetBy(pad, 0);
    Rect lv = leftViewRect();
    if (lv.width() > 0) {
        // With roundedRect on a 200-wide field the padded rect is x 7, width 186; a 30-wide left
        // view gives used 23, so the text rect becomes x 30, width 163, still ending at 193.
        double used = lv.maxX() - r.minX();
        r = {lv.maxX(), r.y(), std::max(0.0, r.width() - used), r.height()};
    }
    return r;
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    // A hidden left view keeps whatever frame it last had.
    if (leftView_ && !leftView_->isHidden()) leftView_->setFrame(leftViewRect());
}

Size TextField::intrinsicContentSize() const {
    // An empty field sizes to its placeholder. The left view's width is taken from its current
    // bounds, not from leftViewRect's intrinsic fallback; the height is at least one font line.
    Size t = TextLayout::measure(text_.empty() ? placeholder_ : text_, style(text_.empty()));
    double pad = paddingFor(borderStyle_);
    double lw = leftView_ && !leftView_->isHidden() ? leftView_->bounds().width() : 0;
    return {t.width + 2 * pad + lw + kCaretWidth, std::max(t.height, font_.lineHeight()) + (pad > 0 ? 10 : 0)};
}

TextStyle TextField::style(bool placeholder) const {
    TextStyle s;
    s.font = font_;
    s.color = placeholder ? placeholderColor_ : textColor_;
    s.alignment = alignment_;
    s.numberOfLines = 1;
    // Single line, clipped; rightToLeft decides where natural alignment starts in caretX.
    s.lineBreakMode = LineBreakMode::byClipping;
    s.rightToLeft = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    return s;
}

bool TextField::isFirstResponder() const { return Responder::current().get() == this; }

bool TextField::becomeFirstResponder() {
    // Calling this again while editing succeeds without asking the delegate or sending events
    // again.
    if (editing_ && isFirstResponder()) return true;
    if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    // Responder::take can refuse; state changes only after both the delegate and the responder
    // agree, and the delegate and targets are told only afterwards.
    if (!Responder::take(*this)) return false;
    editing_ = true;
    selection_ = {utf16::length(text_), 0};
    updateLeftViewVisibility();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    // A field that is not editing gives up the responder role without asking the delegate or
    // sending any events.
    if (!editing_) {
        Responder::release(*this);
        return true;
    }
    if (auto d = delegate_.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
    // keep holds the result of self() for the rest of the call, across the delegate callback and
    // the actions.
    auto keep = self();
    editing_ = false;
    Responder::release(*this);
    updateLeftViewVisibility();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::editingDidEnd);
    return true;
}

void TextField::setSelectedRange(TextRange range) {
    std::size_t len = utf16::length(text_);
    // Clamps both ends into the text: with a length of 5, {3, 10} becomes {3, 2} and {9, 1}
    // becomes {5, 0}. The range is not moved onto code point boundaries.
    range.location = std::min(range.location, len);
    range.length = std::min(range.length, len - range.location);
    selection_ = range;
    setNeedsDisplay();
}

bool TextField::replace(TextRange range, const std::string& replacement) {
    // A veto leaves the text, the selection and the targets untouched and returns false.
    if (auto d = delegate_.lock(); d && !d->shouldChangeCharactersIn(*this, range, replacement)) return false;
    auto keep = self();
    text_ = utf16::replacing(text_, range, replacement);
    // The delegate may have changed the text meanwhile; keep the caret inside it.
    std::size_t caret = std::min(range.location + utf16::length(replacement), utf16::length(text_));
    // The caret lands after the replacement: "abc" with {1, 1} replaced by "XY" gives "aXYc" and
    // caret {3, 0}.
    selection_ = {caret, 0};
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    sendActions(ControlEvent::editingChanged);
    return true;
}

void TextField::insertText(std::string_view text) {
    if (!isEnabled()) return;
    // Typing replaces the whole selection, so a non-empty selection is overwritten.
    replace(selection_, std::string(text));
}

void TextField::deleteBackward() {
    if (!isEnabled()) return;
    TextRange r = selection_;
    if (r.length == 0) {
        // With no selection one code point before the caret is removed, 2 units for a surrogate
        // pair; at the start of the text nothing happens.
        std::size_t n = utf16::codePointUnitsBefore(text_, r.location);
        if (n == 0) return;
        r = {r.location - n, n};
    }
    replace(r, "");
}

// Returns true for keys handled here, even when they change nothing, and false for escape and tab.
bool TextField::pressKey(EditingKey key) {
    std::size_t len = utf16::length(text_);
    std::size_t caret = selection_.location;
    switch (key) {
    case EditingKey::backspace: deleteBackward(); return true;
    case EditingKey::deleteForward: {
        TextRange r = selection_;
        if (r.length == 0) {
            std::size_t n = utf16::codePointUnitsAfter(text_, r.location);
            if (n == 0) return true;
            r = {r.location, n};
        }
        replace(r, "");
        return true;
    }
    case EditingKey::left:
        // Left with a selection collapses to its start and right collapses to its end; without one
        // they move by one code point, and by 0 at the text's edges.
        if (selection_.length > 0)
            setSelectedRange({caret, 0});
        else
            setSelectedRange({caret - utf16::codePointUnitsBefore(text_, caret), 0});
        return true;
    case EditingKey::right:
        if (selection_.length > 0)
            setSelectedRange({selection_.end(), 0});
        else
            setSelectedRange({caret + utf16::codePointUnitsAfter(text_, caret), 0});
        return true;
    case EditingKey::home: setSelectedRange({0, 0}); return true;
    case EditingKey::end: setSelectedRange({len, 0}); return true;
    case EditingKey::selectAll: setSelectedRange({0, len}); return true;
    case EditingKey::copy:
    case EditingKey::cut: {
        if (selection_.length == 0) return true;
        // The unit range becomes byte offsets so the copied UTF-8 slice is whole. A cut goes
        // through replace, so a delegate veto keeps the text even though it was already copied.
        std::size_t a = utf16::byteOffset(text_, selection_.location), b = utf16::byteOffset(text_, selection_.end());
        Pasteboard::general().setString(text_.substr(a, b - a));
        if (key == EditingKey::cut) replace(selection_, "");
        return true;
    }
    case EditingKey::paste:
        // Paste goes through insertText, so a disabled field ignores it and a selection is
        // replaced.
        if (auto s = Pasteboard::general().string()) insertText(*s);
        return true;
    case EditingKey::enter: {
        auto keep = self();
        bool ok = true;
        if (auto d = delegate_.lock()) ok = d->textFieldShouldReturn(*this);
        // Both events go out only if there is no delegate or it agrees; the field stays first
        // responder either way.
        if (ok) sendActions(ControlEvent::editingDidEndOnExit | ControlEvent::primaryActionTriggered);
        return true;
    }
    case EditingKey::escape:
    case EditingKey::tab: return false;
    }
    return false;
}

void TextField::touchesEnded(const std::vector<Touch>& touches) {
    Control::touchesEnded(touches);
    // Only the first touch counts, and it must end inside the bounds.
    if (isEnabled() && !touches.empty() && bounds().contains(touches.front().locationIn(this))) becomeFirstResponder();
}

// Measures the whole text and the part before the caret, then places the text's start by
// alignment. Centred in a rect with midX 100, a 100-wide text starts at 50, so a 40-wide prefix
// puts the caret at 90.
double TextField::caretX() const {
    Rect r = textRect();
    TextStyle s = style(false);
    std::size_t caretBytes = utf16::byteOffset(text_, selection_.location);
    double full = TextLayout::measure(text_, s).width;
    double prefix = TextLayout::measure(text_.substr(0, caretBytes), s).width;
    double start = r.minX();
    bool rtl = s.rightToLeft;
    if (alignment_ == TextAlignment::center)
        start = r.midX() - full / 2;
    else if (alignment_ == TextAlignment::right || (alignment_ == TextAlignment::natural && rtl))
        start = r.maxX() - full;
    return start + prefix;
}

void TextField::draw(cairo_t* cr, const Rect&) {
    Rect r = textRect();
    // A zero-sized text rect paints nothing, not even the caret.
    if (r.width() <= 0 || r.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr);
    bool showPlaceholder = text_.empty();
    const std::string& shown = showPlaceholder ? placeholder_ : text_;
    // Text longer than the field scrolls so that the caret stays in view.
    double shift = 0;
    if (editing_ && !showPlaceholder) {
        double x = caretX();
        // Only overflow past the right edge scrolls: with maxX 193 and a caret at 250, shift is
        // 193 - 2 - 250 = -59.
        if (x + kCaretWidth > r.maxX()) shift = r.maxX() - kCaretWidth - x;
    }
    TextStyle s = style(showPlaceholder);
    if (!shown.empty()) {
        Rect textBox = r;
        if (shift != 0) {
            double full = TextLayout::measure(shown, s).width;
            // The box starts shift left of the rect and is at least the full text width, with left
            // alignment, so the text moves by the same amount as the caret.
            textBox = {r.minX() + shift, r.y(), std::max(full, r.width()), r.height()};
            s.alignment = TextAlignment::left;
        }
        TextLayout::draw(cr, shown, s, textBox);
    }
    if (editing_) {
        Color tint = tintColor();
        double lh = font_.lineHeight();
        // A non-empty selection is painted as a quarter-alpha tint band starting at caretX, which
        // lies at the selection's start, and the caret is then not drawn.
        if (selection_.length > 0 && !showPlaceholder) {
            std::size_t a = utf16::byteOffset(text_, selection_.location);
            std::size_t b = utf16::byteOffset(text_, selection_.end());
            double x0 = caretX();
            double w = TextLayout::measure(text_.substr(a, b - a), style(false)).width;
            cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, 0.25);
            cairo_rectangle(cr, x0 + shift, r.midY() - lh / 2, w, lh);
            cairo_fill(cr);
        } else {
            double x = showPlaceholder ? (caretX()) : caretX() + shift;
            cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
            cairo_rectangle(cr, x, r.midY() - lh / 2, kCaretWidth, lh);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

}  // namespace platform
