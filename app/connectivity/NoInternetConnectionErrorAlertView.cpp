/*
 * Builds the no-internet overlay in stages. The constructor creates and styles the background
 * picture, the centred box and the box's picture, text and button, and attaches them. The first
 * updateConstraints pass ties them together, and every layoutSubviews refits the button's
 * gradient. The OK action fades the view out and detaches it from its superview. Dimensions, radii
 * and font depend on whether the device is a tablet, which is read afresh at each step.
 */
#include "app/connectivity/NoInternetConnectionErrorAlertView.h"

#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {

bool isPad() { return Device::current().isPad(); }

// Tablets ask for the face by name; a name the platform lacks leaves the default font.
std::optional<Font> alertFont() {
    if (isPad()) return Font::named("TitilliumWeb-SemiBold", 44);
    return AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle::semiBold22);
}

// Turns off autoresizing-mask translation so that only the constraints added in updateConstraints
// place the view, and returns the same pointer so creation and setup fit in one expression.
template <class V>
std::shared_ptr<V> constrained(std::shared_ptr<V> view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

}  // namespace

std::shared_ptr<NoInternetConnectionErrorAlertView> NoInternetConnectionErrorAlertView::make() {
    return View::make<NoInternetConnectionErrorAlertView>();
}

NoInternetConnectionErrorAlertView::NoInternetConnectionErrorAlertView() : View(Rect{}) {
    const bool pad = isPad();
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setClipsToBounds(true);
    layer().setCornerRadius(24);
    setBackgroundColor(Color::clear());

    // The screen behind stays covered: the picture fills the whole alert, not just its size
    // at construction (which is empty).
    backgroundImage_ = constrained(View::make<ImageView>(Image::named("background")));
    backgroundImage_->setContentMode(ContentMode::scaleAspectFill);
    addSubview(backgroundImage_);

    mainContentContainer_ = constrained(View::make<View>());
    mainContentContainer_->setBackgroundColor(surfaceBackground());
    mainContentContainer_->setClipsToBounds(true);
    // Radii by device: the box is 48 on tablet and 24 on phone, the button 48 and 28, and the
    // alert itself 24 on both.
    mainContentContainer_->layer().setCornerRadius(pad ? 48 : 24);
    addSubview(mainContentContainer_);

    internetStatusImage_ =
        constrained(View::make<ImageView>(Image::named(pad ? "wifi-no-internet-ipad" : "wifi-no-internet")));
    internetStatusImage_->setContentMode(ContentMode::scaleAspectFit);
    mainContentContainer_->addSubview(internetStatusImage_);

    connectionLabelStatuc_ = constrained(View::make<Label>());
    connectionLabelStatuc_->setText(localizedString("NoIntConntection"));
    connectionLabelStatuc_->setTextAlignment(TextAlignment::center);
    connectionLabelStatuc_->setTextColor(primaryText());
    connectionLabelStatuc_->setFont(alertFont());
    mainContentContainer_->addSubview(connectionLabelStatuc_);

    confirmationButton_ = constrained(View::make<Button>(ButtonType::system));
    confirmationButton_->setTitle("OK", ControlState::normal);
    confirmationButton_->setTitleColor(primaryText(), ControlState::normal);
    confirmationButton_->titleLabel()->setFont(alertFont());
    confirmationButton_->setBackgroundColor(Color::clear());
    confirmationButton_->setClipsToBounds(true);
    confirmationButton_->layer().setCornerRadius(pad ? 48 : 28);
    // Applied here while the button still has no size; layoutSubviews applies it again once the
    // real size is known.
    applyCardGradient(*confirmationButton_);
    confirmationButton_->addTarget(this, &NoInternetConnectionErrorAlertView::confirmationButtonAction,
                                   ControlEvent::touchUpInside);
    mainContentContainer_->addSubview(confirmationButton_);
}

// Constraints hold their views weakly, so they are made once the alert is owned.
void NoInternetConnectionErrorAlertView::updateConstraints() {
    // The flag makes the constraints only once, although the platform may call updateConstraints
    // many times; activating them again would add every constraint a second time.
    if (!constrained_) {
        constrained_ = true;
        const bool pad = isPad();
        // Horizontal inset of the label and button: 16 on phone, 32 on tablet. The trailing
        // constants are negated so both sides sit inward; for example, a 343-wide phone box leaves
        // 311 for the button.
        const double inset = pad ? 32 : 16;
        View& box = *mainContentContainer_;
        LayoutConstraint::activate({
            backgroundImage_->topAnchor().constraintEqualTo(topAnchor()),
            backgroundImage_->bottomAnchor().constraintEqualTo(bottomAnchor()),
            backgroundImage_->leadingAnchor().constraintEqualTo(leadingAnchor()),
            backgroundImage_->trailingAnchor().constraintEqualTo(trailingAnchor()),

            box.centerXAnchor().constraintEqualTo(centerXAnchor()),
            box.centerYAnchor().constraintEqualTo(centerYAnchor()),
            box.widthAnchor().constraintEqualToConstant(pad ? 620 : 343),
            box.heightAnchor().constraintEqualToConstant(pad ? 434 : 232),

            internetStatusImage_->centerXAnchor().constraintEqualTo(box.centerXAnchor()),
            internetStatusImage_->topAnchor().constraintEqualTo(box.topAnchor(), pad ? 64 : 32),

            connectionLabelStatuc_->leadingAnchor().constraintEqualTo(box.leadingAnchor(), inset),
            connectionLabelStatuc_->trailingAnchor().constraintEqualTo(box.trailingAnchor(), -inset),
            connectionLabelStatuc_->topAnchor().constraintEqualTo(internetStatusImage_->bottomAnchor(), pad ? 32 : 16),

            confirmationButton_->leadingAnchor().constraintEqualTo(box.leadingAnchor(), inset),
            confirmationButton_->trailingAnchor().constraintEqualTo(box.trailingAnchor(), -inset),
            confirmationButton_->topAnchor().constraintEqualTo(connectionLabelStatuc_->bottomAnchor(), pad ? 40 : 20),
            confirmationButton_->heightAnchor().constraintEqualToConstant(pad ? 96 : 56),
        });
    }
    // Chains to the base so the platform's own constraint update still runs after the alert's.
    View::updateConstraints();
}

void NoInternetConnectionErrorAlertView::layoutSubviews() {
    View::layoutSubviews();
    // The button is placed by its own superview's layout, which comes after this one.
    mainContentContainer_->layoutIfNeeded();
    applyCardGradient(*confirmationButton_);
}

void NoInternetConnectionErrorAlertView::confirmationButtonAction() {
    // The completion holds the alert only weakly, so an alert that is already gone when the fade
    // ends is not touched; otherwise the alert is removed whatever the Boolean reports.
    std::weak_ptr<View> weak = weakSelf();
    View::animate(
        kFadeDuration, [this] { setAlpha(0); },
        [weak](bool) {
            if (auto alert = weak.lock()) alert->removeFromSuperview();
        });
    // The tap closure runs right away, before the 0.3 s fade ends and the alert leaves its
    // superview.
    if (onErrInternetAlertButtonTapped) onErrInternetAlertButtonTapped();
}

}  // namespace velmora
