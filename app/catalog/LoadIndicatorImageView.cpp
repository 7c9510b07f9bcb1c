/*
 * An image view that keeps a centred activity indicator running while it holds no image. Every
 * setImage call checks the result and starts or stops the spinner to match. The spinner hides
 * itself once stopped. Its centring and square size are set up on the first updateConstraints.
 */
#include "app/catalog/LoadIndicatorImageView.h"

#include "app/shell/AppColors.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using platform::ActivityIndicatorView;

LoadIndicatorImageView::LoadIndicatorImageView(const platform::Rect& frame) : ImageView(frame) {
    bool pad = platform::Device::current().isPad();
    activityIndicator_ = View::make<ActivityIndicatorView>(pad ? ActivityIndicatorView::Style::large
                                                               : ActivityIndicatorView::Style::medium);
    activityIndicator_->setColor(primaryText());
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(activityIndicator_);
}

void LoadIndicatorImageView::setImage(platform::ImagePtr image) {
    ImageView::setImage(std::move(image));
    // The image actually stored after the base call is checked, not the argument, so the spinner
    // follows what the view now shows.
    if (this->image())
        activityIndicator_->stopAnimating();
    else
        activityIndicator_->startAnimating();
}

// Constraints keep their views weakly, so they are made once the view is owned.
void LoadIndicatorImageView::updateConstraints() {
    if (!constraintsMade_) {
        constraintsMade_ = true;
        // The indicator is a square of 70 on tablet and 50 on phone.
        double side = platform::Device::current().isPad() ? 70 : 50;
        platform::LayoutConstraint::activate({
            activityIndicator_->centerXAnchor().constraintEqualTo(centerXAnchor()),
            activityIndicator_->centerYAnchor().constraintEqualTo(centerYAnchor()),
            activityIndicator_->widthAnchor().constraintEqualToConstant(side),
            activityIndicator_->heightAnchor().constraintEqualToConstant(side),
        });
    }
    ImageView::updateConstraints();
}

}  // namespace velmora
