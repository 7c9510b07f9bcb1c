/*
 * Implements a button made of three subviews (a stretched background image, an image and a title
 * label), added in that order. Titles, title colors, images and background images are kept per
 * state in maps keyed by the state bits. Every setter, state change and tint change calls refresh,
 * which pushes the current state's values into the subviews and dims system buttons while
 * highlighted. layoutSubviews places the image and then the title side by side inside the content
 * insets, according to the horizontal and vertical content alignments.
 */
#include "platform/ui/kit/Button.h"

#include <algorithm>

namespace platform {

Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {
    backgroundView_ = View::make<ImageView>();
    backgroundView_->setContentMode(ContentMode::scaleToFill);
    imageView_ = View::make<ImageView>();
    imageView_->setContentMode(ContentMode::center);
    titleLabel_ = View::make<Label>();
    // System buttons use a 15-point medium title; other types use an 18-point system font.
    titleLabel_->setFont(type == ButtonType::system ? Font::systemFont(15, FontWeight::medium) : Font::systemFont(18));
    titleLabel_->setTextAlignment(TextAlignment::center);
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Refresh runs once here so the subviews start in step with the initial state.
    refresh();
}

template <typename V>
std::optional<V> Button::lookup(const std::map<unsigned, V>& values, ControlState state) {
    // The exact state combination is tried first. For example, highlighted|selected with only a
    // selected entry gives the selected value; highlighted alone goes straight to normal. No entry
    // at all gives nullopt.
    auto it = values.find(static_cast<unsigned>(state));
    if (it != values.end()) return it->second;
    // Highlighted-and-selected falls back to selected, then normal.
    if (contains(state, ControlState::selected)) {
        it = values.find(static_cast<unsigned>(ControlState::selected));
        if (it != values.end()) return it->second;
    }
    it = values.find(static_cast<unsigned>(ControlState::normal));
    if (it != values.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    // Passing nullopt erases the entry, so the state falls back again.
    if (title)
        titles_[static_cast<unsigned>(state)] = std::move(*title);
    else
        titles_.erase(static_cast<unsigned>(state));
    refresh();
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    if (color)
        titleColors_[static_cast<unsigned>(state)] = *color;
    else
        titleColors_.erase(static_cast<unsigned>(state));
    refresh();
}

std::optional<Color> Button::titleColor(ControlState state) const { return lookup(titleColors_, state); }

void Button::setImage(ImagePtr image, ControlState state) {
    if (image)
        images_[static_cast<unsigned>(state)] = std::move(image);
    else
        images_.erase(static_cast<unsigned>(state));
    refresh();
}

ImagePtr Button::image(ControlState state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
    if (image)
        backgroundImages_[static_cast<unsigned>(state)] = std::move(image);
    else
        backgroundImages_.erase(static_cast<unsigned>(state));
    refresh();
}

ImagePtr Button::backgroundImage(ControlState state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

Color Button::currentTitleColor() const {
    // An explicit color for the state wins. Otherwise system buttons use the tint when enabled and
    // gray when disabled, and other types use white.
    if (auto c = titleColor(state())) return *c;
    if (type_ == ButtonType::system) return isEnabled() ? tintColor() : Color::gray();
    return Color::white();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    // Insets change both the intrinsic size and the subview positions, so both are invalidated.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::stateDidChange() { refresh(); }

void Button::tintColorDidChange() {
    View::tintColorDidChange();
    refresh();
}

void Button::refresh() {
    auto title = currentTitle();
    std::string text = title.value_or("");
    // Computed before setText, so it compares against the old label text and image pointer. Only
    // then is the intrinsic size invalidated.
    bool sizeChanged = text != titleLabel_->text() || currentImage() != imageView_->image();
    titleLabel_->setText(text);
    titleLabel_->setHidden(text.empty());
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    imageView_->setHidden(currentImage() == nullptr);
    backgroundView_->setImage(currentBackgroundImage());
    backgroundView_->setHidden(currentBackgroundImage() == nullptr);
    // Highlighted system buttons drop the title and image to 0.2 alpha; the background image keeps
    // full alpha.
    double dim = (type_ == ButtonType::system && isHighlighted()) ? 0.2 : 1.0;
    titleLabel_->setAlpha(dim);
    imageView_->setAlpha(dim);
    if (sizeChanged) invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Size Button::titleSize(double maxWidth) const {
    if (titleLabel_->text().empty()) return {};
    // A negative width is clamped to 0 before measuring.
    return titleLabel_->sizeThatFits({maxWidth > 0 ? maxWidth : 0, 0});
}

Size Button::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : Size{};
}

Size Button::intrinsicContentSize() const {
    Size t = titleSize();
    Size i = imageSize();
    // Width adds the title and image, each with its insets; height takes the taller of the two.
    // For example, a 60x20 title and a 24x24 image without insets give 84x24.
    double w = t.width + titleInsets_.left + titleInsets_.right + i.width + imageInsets_.left + imageInsets_.right;
    double h =
        std::max(t.height + titleInsets_.top + titleInsets_.bottom, i.height + imageInsets_.top + imageInsets_.bottom);
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    // A system button with a title is at least 30 points tall before the content insets are added.
    if (type_ == ButtonType::system && !titleLabel_->text().empty()) h = std::max(h, 30.0);
    return {w + contentInsets_.left + contentInsets_.right, h + contentInsets_.top + contentInsets_.bottom};
}

// The proposed size is ignored; the button always reports its intrinsic size.
Size Button::sizeThatFits(Size) const { return intrinsicContentSize(); }

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    backgroundView_->setFrame(b);
    Rect content = b.inset(contentInsets_);

    Size img = imageSize();
    // Fill on either axis takes the stretch branch, so shrink-to-fit is skipped even when only one
    // axis fills.
    bool fill = contentHorizontalAlignment() == ContentHorizontalAlignment::fill ||
                contentVerticalAlignment() == ContentVerticalAlignment::fill;
    double imgAvailW = content.width() - imageInsets_.left - imageInsets_.right;
    double imgAvailH = content.height() - imageInsets_.top - imageInsets_.bottom;
    if (fill) {
        if (contentHorizontalAlignment() == ContentHorizontalAlignment::fill) img.width = imgAvailW;
        if (contentVerticalAlignment() == ContentVerticalAlignment::fill) img.height = imgAvailH;
    } else if (img.width > imgAvailW || img.height > imgAvailH) {
        // A picture larger than the button shrinks to fit, keeping its proportions.
        double s = std::min(imgAvailW / std::max(img.width, 1e-9), imgAvailH / std::max(img.height, 1e-9));
        img = {img.width * std::max(s, 0.0), img.height * std::max(s, 0.0)};
    }
    // A zero-width image takes no space, and its insets are not counted either.
    double imgOuterW = img.width > 0 ? img.width + imageInsets_.left + imageInsets_.right : 0;
    double titleAvail = std::max(0.0, content.width() - imgOuterW - titleInsets_.left - titleInsets_.right);
    Size t = titleSize();
    // The title is cut to the width left after the image and both sets of insets.
    t.width = std::min(t.width, titleAvail);
    double titleOuterW = t.width > 0 ? t.width + titleInsets_.left + titleInsets_.right : 0;
    // Horizontal fill stretches a non-empty title across all the remaining width.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::fill && titleOuterW > 0)
        t.width = titleAvail, titleOuterW = titleAvail + titleInsets_.left + titleInsets_.right;
    double total = imgOuterW + titleOuterW;

    bool rtl = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    double x;
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::left: x = content.minX(); break;
    case ContentHorizontalAlignment::right: x = content.maxX() - total; break;
    case ContentHorizontalAlignment::leading: x = rtl ? content.maxX() - total : content.minX(); break;
    case ContentHorizontalAlignment::trailing: x = rtl ? content.minX() : content.maxX() - total; break;
    case ContentHorizontalAlignment::fill: x = content.minX(); break;
    // Centre, and any alignment not listed, centres the image and title as one group; a group
    // wider than the content extends past both edges.
    default: x = content.minX() + (content.width() - total) / 2; break;
    }
    // Each part is aligned within the content height less its own top and bottom insets.
    auto vertical = [&](double h, const EdgeInsets& in) {
        double avail = content.height() - in.top - in.bottom;
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::top: return content.minY() + in.top;
        case ContentVerticalAlignment::bottom: return content.maxY() - in.bottom - h;
        case ContentVerticalAlignment::fill: return content.minY() + in.top;
        default: return content.minY() + in.top + (avail - h) / 2;
        }
    };
    if (contentVerticalAlignment() == ContentVerticalAlignment::fill)
        t.height = std::max(t.height, content.height() - titleInsets_.top - titleInsets_.bottom);
    // The image always comes before the title from left to right; right-to-left layout only moves
    // the group for leading and trailing.
    if (img.width > 0) {
        imageView_->setFrame({x + imageInsets_.left, vertical(img.height, imageInsets_), img.width, img.height});
        x += imgOuterW;
    }
    if (titleOuterW > 0)
        titleLabel_->setFrame({x + titleInsets_.left, vertical(t.height, titleInsets_), t.width, t.height});
}

}  // namespace platform
