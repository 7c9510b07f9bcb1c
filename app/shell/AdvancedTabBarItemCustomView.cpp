/*
 * Builds one tab bar item as a centred vertical stack of icon over title. The constructor keeps
 * both images for the bar to swap and sizes the icon and title by idiom. It attaches a tap
 * recognizer whose handler forwards to onItemTapped. The view itself only ever sets the default
 * image; isCurrentlySelected and the selected image are state for the bar to act on.
 */
#include "app/shell/AdvancedTabBarItemCustomView.h"

#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/GestureRecognizer.h"
#include "platform/ui/kit/StackView.h"

namespace velmora {

using namespace platform;

AdvancedTabBarItemCustomView::AdvancedTabBarItemCustomView(std::string title, ImagePtr defaultImage,
                                                           ImagePtr selectedImage)
    : defaultImage_(std::move(defaultImage)), selectedImage_(std::move(selectedImage)) {
    const bool pad = Device::current().isPad();

    // The item starts with the default image; nothing here switches to selectedImage.
    iconImageView_ = View::make<ImageView>(defaultImage_);
    iconImageView_->setContentMode(ContentMode::scaleAspectFit);
    iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);

    descriptionLabel_ = View::make<Label>();
    descriptionLabel_->setText(std::move(title));
    descriptionLabel_->setTextAlignment(TextAlignment::center);
    if (pad)
        descriptionLabel_->setFont(Font::named("TitilliumWeb-Regular", 28));
    else
        descriptionLabel_->setFont(Font::systemFont(12));
    // With shrink-to-fit down to 0.1, the 12-point phone title can get as small as 1.2 points
    // before it truncates, working with the width caps below.
    descriptionLabel_->setAdjustsFontSizeToFitWidth(true);
    descriptionLabel_->setMinimumScaleFactor(0.1);

    // The recognizer is on the item view itself, so a tap anywhere in its bounds counts, not only
    // on the icon or label.
    addGestureRecognizer(
        *this, TapGestureRecognizer::make(this, &AdvancedTabBarItemCustomView::processUserTapGestureEventAndRespond));

    auto stack = View::make<StackView>(std::vector<std::shared_ptr<View>>{iconImageView_, descriptionLabel_});
    stack->setAxis(LayoutConstraintAxis::vertical);
    stack->setAlignment(StackViewAlignment::center);
    stack->setSpacing(4);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(stack);

    // The icon is 48 points square on pad and 24 on phone. The stack is only centred, so its
    // height is the icon plus the 4-point spacing plus the label.
    const double icon = pad ? 48 : 24;
    LayoutConstraint::activate({
        stack->centerXAnchor().constraintEqualTo(centerXAnchor()),
        stack->centerYAnchor().constraintEqualTo(centerYAnchor()),
        // The title never runs past the item, so it shrinks instead of spilling over.
        stack->widthAnchor().constraintLessThanOrEqualTo(widthAnchor()),
        descriptionLabel_->widthAnchor().constraintLessThanOrEqualTo(widthAnchor()),
        iconImageView_->widthAnchor().constraintEqualToConstant(icon),
        iconImageView_->heightAnchor().constraintEqualToConstant(icon),
    });
}

void AdvancedTabBarItemCustomView::processUserTapGestureEventAndRespond() {
    if (onItemTapped) onItemTapped();
}

}  // namespace velmora
