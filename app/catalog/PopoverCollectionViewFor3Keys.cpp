/*
 * Builds a vertical column of filter buttons, one per localized title, spread evenly over the
 * view's height with thin separators between them, inside a rounded bordered frame. The
 * constructor stores the titles and then calls setupButtons. setupButtons resizes the frame to
 * preferredWidth before laying out, so that width comes from the titles already held. Each
 * button's tag is its index, and a tap passes that index on to
 * modulatedButtonMapping_onButtonSelection when one is set.
 */
#include "app/catalog/PopoverCollectionViewFor3Keys.h"

#include <algorithm>

#include "app/shell/AppColors.h"
#include "app/shell/ProgramStop.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Device.h"
#include "platform/graphics/TextLayout.h"

namespace velmora {

using namespace platform;

namespace {
// The popover cannot do without its title font.
Font titleFont() {
    // Tablet uses size 32 and phone 16; a missing font ends the program instead of falling back to
    // another.
    if (auto font = Font::named("TitilliumWeb-Regular", Device::current().isPad() ? 32 : 16)) return *font;
    stopProgram("Failed to load the TitilliumWeb-Regular font.");
}
}  // namespace

PopoverCollectionViewFor3Keys::PopoverCollectionViewFor3Keys(const Rect& frame)
    : View(frame), buttonTitles{localizedString("All"), localizedString("Favorites"), localizedString("LastAdded")} {
    setAccessibilityIdentifier("catalog.filterPopover");
    setupButtons();
}

double PopoverCollectionViewFor3Keys::preferredWidth() const {
    TextStyle style;
    style.font = titleFont();
    double width = Device::current().isPad() ? 328 : 174;
    // Each title gets 16 of padding on each side, matching the title insets set in setupButtons;
    // e.g. on phone a title measuring 150 wide gives 182, which beats the 174 floor.
    for (const auto& title : buttonTitles) width = std::max(width, TextLayout::measure(title, style).width + 32);
    return width;
}

void PopoverCollectionViewFor3Keys::setupButtons() {
    layer().setCornerRadius(20);
    layer().setBorderWidth(1);
    layer().setBorderColor(primaryText());
    setClipsToBounds(true);

    Rect f = frame();
    double width = preferredWidth();
    setFrame({f.x(), f.y(), width, f.height()});
    // The original height is kept; e.g. 124 high with three titles gives buttons 41.33 high at y
    // 0, 41.33 and 82.67.
    double h = f.height();
    auto n = static_cast<double>(buttonTitles.size());
    Font font = titleFont();
    for (std::size_t i = 0; i < buttonTitles.size(); ++i) {
        auto button = View::make<Button>(ButtonType::system, Rect{0, h / n * double(i), width, h / n});
        button->setContentHorizontalAlignment(ContentHorizontalAlignment::center);
        button->setContentVerticalAlignment(ContentVerticalAlignment::center);
        button->setTitle(buttonTitles[i]);
        button->setTitleColor(primaryText());
        button->titleLabel()->setFont(font);
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(0.6);
        button->titleLabel()->setNumberOfLines(1);
        button->setTitleEdgeInsets({0, 16, 0, 16});
        button->setTag(static_cast<int>(i));
        button->addTarget(this, &PopoverCollectionViewFor3Keys::handleUserInteractionForButtonTappedEvent,
                          ControlEvent::touchUpInside);
        addSubview(button);
        buttons_.push_back(button);
        if (i + 1 < buttonTitles.size()) {
            // The 0.5-high separator sits just above the next button's top edge, so none is drawn
            // below the last button.
            auto separator = View::make<View>(Rect{0, h / n * double(i + 1) - 0.5, width, 0.5});
            separator->setBackgroundColor(primaryText());
            addSubview(separator);
        }
    }
}

void PopoverCollectionViewFor3Keys::handleUserInteractionForButtonTappedEvent(Button& sender) {
    // With no handler set, the tap is dropped.
    if (modulatedButtonMapping_onButtonSelection) modulatedButtonMapping_onButtonSelection(sender.tag());
}

}  // namespace velmora
