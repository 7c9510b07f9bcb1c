/*
 * Lays out a search field with a leading magnifier icon and a Cancel button in a horizontal stack,
 * sized for tablet or phone. Tapping Cancel empties the field and then calls cancledButtonTapped
 * if it is set. Constraints are built once, on the first updateConstraints call. On tablet the
 * field has a fixed size and is centred with Cancel beside it. On phone the stack fills the bar
 * and the field takes whatever width Cancel leaves.
 */
#include "app/catalog/SearchCustomBar.h"

#include "app/shell/AppColors.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

SearchCustomBar::SearchCustomBar(const Rect& frame) : View(frame) {
    bool pad = Device::current().isPad();
    setBackgroundColor(Color::clear());

    textField_ = View::make<TextField>();
    textField_->setAccessibilityIdentifier("catalog.searchField");
    textField_->setBackgroundColor(surfaceBackground());
    textField_->layer().setBorderWidth(1);
    textField_->layer().setBorderColor(accentPurple());
    textField_->layer().setCornerRadius(pad ? 24 : 18);
    std::string placeholder = localizedString("Search");
    textField_->setPlaceholder(placeholder);
    // The plain placeholder is set first, then replaced by one drawn in the primaryText color.
    textField_->setAttributedPlaceholder(placeholder, primaryText());
    // The container is wider than the icon and the icon starts at x 10, which gives padding: on
    // phone 10 on each side of a 20-wide icon, on tablet 10 before and 6 after a 48-wide icon.
    auto container = View::make<View>(pad ? Rect{0, 0, 64, 48} : Rect{0, 0, 40, 20});
    auto icon = View::make<ImageView>(pad ? Rect{10, 0, 48, 48} : Rect{10, 0, 20, 20});
    icon->setImage(Image::named(pad ? "search-ipad" : "search-phone"));
    icon->setTintColor(primaryText());
    container->addSubview(icon);
    textField_->setLeftView(container);
    textField_->setLeftViewMode(TextFieldViewMode::always);
    textField_->setTextColor(primaryText());
    textField_->setFont(Font::named("TitilliumWeb-Regular", pad ? 32 : 16));
    textField_->setTextAlignment(TextAlignment::left);
    // Forced left to right so the icon stays on the left and the text keeps its left alignment in
    // right-to-left layouts.
    textField_->setSemanticContentAttribute(SemanticContentAttribute::forceLeftToRight);

    cancelButton_ = View::make<Button>(ButtonType::system);
    cancelButton_->setAccessibilityIdentifier("catalog.searchCancel");
    cancelButton_->setTitle(localizedString("Cancel"));
    cancelButton_->setTitleColor(primaryText());
    cancelButton_->titleLabel()->setFont(Font::named("TitilliumWeb-Regular", pad ? 32 : 16));
    cancelButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // A long localized Cancel title shrinks down to 70% of the font size instead of being cut off.
    cancelButton_->titleLabel()->setMinimumScaleFactor(0.7);
    cancelButton_->addTarget(this, &SearchCustomBar::handleCancelButtonTapEventWithGrace, ControlEvent::touchUpInside);

    stack_ = View::make<StackView>(std::vector<std::shared_ptr<View>>{textField_, cancelButton_});
    stack_->setAxis(LayoutConstraintAxis::horizontal);
    stack_->setSpacing(pad ? 16 : 8);
    // With fill distribution, the field takes up whatever width the fixed-width Cancel button
    // leaves.
    stack_->setDistribution(StackViewDistribution::fill);
    stack_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(stack_);
}

void SearchCustomBar::handleCancelButtonTapEventWithGrace() {
    // The field is cleared before the callback runs, so the callback sees an empty field.
    textField_->setText("");
    if (cancledButtonTapped) cancledButtonTapped();
}

// Constraints keep their views weakly, so they are made once the bar is owned.
void SearchCustomBar::updateConstraints() {
    if (!constraintsMade_) {
        constraintsMade_ = true;
        if (Device::current().isPad()) {
            // The field is centred; Cancel follows it. Cancel's trailing edge may not pass the
            // bar's (with the field centred and Cancel 108 wide it cannot also meet it).
            LayoutConstraint::activate({
                textField_->widthAnchor().constraintEqualToConstant(560),
                textField_->heightAnchor().constraintEqualToConstant(64),
                textField_->centerXAnchor().constraintEqualTo(centerXAnchor()),
                cancelButton_->leadingAnchor().constraintEqualTo(textField_->trailingAnchor(), 16),
                cancelButton_->trailingAnchor().constraintLessThanOrEqualTo(trailingAnchor()),
                cancelButton_->widthAnchor().constraintEqualToConstant(108),
                stack_->centerYAnchor().constraintEqualTo(centerYAnchor()),
            });
        } else {
            // E.g. on a bar 358 wide, with spacing 8 and Cancel 60 wide, the field is 358 - 8 - 60
            // = 290 wide.
            LayoutConstraint::activate({
                stack_->topAnchor().constraintEqualTo(topAnchor()),
                stack_->bottomAnchor().constraintEqualTo(bottomAnchor()),
                stack_->leadingAnchor().constraintEqualTo(leadingAnchor()),
                stack_->trailingAnchor().constraintEqualTo(trailingAnchor()),
                cancelButton_->widthAnchor().constraintEqualToConstant(60),
            });
        }
    }
    // The base pass runs after the bar's own constraints are in place.
    View::updateConstraints();
}

}  // namespace velmora
