/*
 * Builds the catalog top bar's views and switches the bar between title mode and search mode by
 * hiding one group of views and showing the other. The search and filter buttons call the bar's
 * own actions, and both reach the filter popover only through popoverHandler; they leave the
 * popover alone while the handler is unset. Cancel in the search field returns the bar to title
 * mode before forwarding to onCancleButtonTapped. Layout constraints are built once, on the first
 * updateConstraints.
 */
#include "app/catalog/CollectionScreenTopBar.h"

#include "app/catalog/PopoverCollectionViewFor3Keys.h"
#include "app/catalog/PopoverFilterFramedViewHandlerIMP.h"
#include "app/shell/AppColors.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {
bool isPad() { return Device::current().isPad(); }

// An image-only button whose picture is scaled to fit without distortion.
std::shared_ptr<Button> iconButton(const char* image) {
    auto button = View::make<Button>(ButtonType::custom);
    button->setImage(Image::named(image));
    button->imageView()->setContentMode(ContentMode::scaleAspectFit);
    return button;
}
}  // namespace

CollectionScreenTopBar::CollectionScreenTopBar(const Rect& frame) : View(frame) {
    bool pad = isPad();
    // The app background at 64% opacity, so content under the bar shows through faintly.
    setBackgroundColor(appBackground().withAlphaComponent(0.64));

    titleOfCollectionLabel_ = View::make<Label>();
    titleOfCollectionLabel_->setTextColor(primaryText());
    titleOfCollectionLabel_->setTextAlignment(TextAlignment::center);
    // The tablet asks for "TitilliumWeb-Semibold" by name; the label keeps its default font
    // when no face of that name is registered.
    titleOfCollectionLabel_->setFont(pad ? Font::named("TitilliumWeb-Semibold", 44)
                                         : Font::named("TitilliumWeb-SemiBold", 22));
    titleOfCollectionLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleOfCollectionLabel_->setAccessibilityIdentifier("catalog.title");

    searchButton_ = iconButton(pad ? "search-ipad" : "search-phone");
    searchButton_->addTarget(this, &CollectionScreenTopBar::initiateSearchButtonTappedEventForSearchAction,
                             ControlEvent::touchUpInside);
    searchButton_->setAccessibilityIdentifier("catalog.searchButton");
    filterButton_ = iconButton(pad ? "filter-ipad" : "filter-phone");
    filterButton_->setAccessibilityIdentifier("catalog.filterButton");
    filterButton_->addTarget(this, &CollectionScreenTopBar::handleFilterButtonInteractionAndTriggerEvent,
                             ControlEvent::touchUpInside);
    // Search sits to the left of filter, 2 points apart, with the two lined up along their lower
    // edges.
    buttonRightStack_ = View::make<StackView>(std::vector<std::shared_ptr<View>>{searchButton_, filterButton_});
    buttonRightStack_->setAxis(LayoutConstraintAxis::horizontal);
    buttonRightStack_->setSpacing(2);
    buttonRightStack_->setDistribution(StackViewDistribution::fillProportionally);
    buttonRightStack_->setAlignment(StackViewAlignment::bottom);
    buttonRightStack_->setTranslatesAutoresizingMaskIntoConstraints(false);

    searchBarView_ = platform::View::make<SearchCustomBar>();
    searchBarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    CollectionScreenTopBar* bar = this;  // the bar owns the search field and so outlives it
    // The bar restores title mode itself before the outside handler runs, so that handler already
    // finds the bar reset.
    searchBarView_->cancledButtonTapped = [bar] {
        bar->showTitleMode();
        if (bar->onCancleButtonTapped) bar->onCancleButtonTapped();
    };

    addSubview(titleOfCollectionLabel_);
    addSubview(buttonRightStack_);
    addSubview(searchBarView_);
    // A new bar starts in title mode, with the search field hidden.
    showTitleMode();
}

void CollectionScreenTopBar::showTitleMode() {
    titleOfCollectionLabel_->setHidden(false);
    buttonRightStack_->setHidden(false);
    searchBarView_->setHidden(true);
}

void CollectionScreenTopBar::initiateSearchButtonTappedEventForSearchAction() {
    titleOfCollectionLabel_->setHidden(true);
    buttonRightStack_->setHidden(true);
    searchBarView_->setHidden(false);
    // The keyboard comes up at once, so the user can type without tapping the field first.
    searchBarView_->textField().becomeFirstResponder();
    if (!popoverHandler) return;
    // An open popover fades out over 0.5 s and is then taken off screen. The completion holds the
    // handler weakly, so the fade does not keep the handler alive, and it tells the handler to
    // forget the popover only if the handler still exists.
    if (auto popover = popoverHandler->popoverCollectionViewForFramingContainer) {
        std::weak_ptr<PopoverFilterFramedViewHandlerIMP> handler = popoverHandler;
        View::animate(
            0.5, [popover] { popover->setAlpha(0); },
            [handler, popover](bool) {
                popover->removeFromSuperview();
                if (auto h = handler.lock()) h->forgetPopover(popover.get());
            });
    }
}

void CollectionScreenTopBar::handleFilterButtonInteractionAndTriggerEvent() {
    if (!popoverHandler) return;
    bool pad = isPad();
    // Whether the handler currently holds a popover decides the toggle. The button's image follows
    // it, showing the "-selected" variant while the popover is open.
    if (popoverHandler->popoverCollectionViewForFramingContainer) {
        popoverHandler->hidePopover();
        filterButton_->setImage(Image::named(pad ? "filter-ipad" : "filter-phone"));
    } else {
        popoverHandler->showPopover();
        filterButton_->setImage(Image::named(pad ? "filter-ipad-selected" : "filter-phone-selected"));
    }
}

// Constraints keep their views weakly, so they are made once the bar is owned.
void CollectionScreenTopBar::updateConstraints() {
    if (!constraintsMade_) {
        constraintsMade_ = true;
        bool pad = isPad();
        // Both buttons are squares of 88 points on tablet and 44 on phone.
        double side = pad ? 88 : 44;
        // The buttons are centred vertically on the title. The search field spans the bar's width
        // less 16 on each side and sits 10 above the bar's bottom edge.
        LayoutConstraint::activate({
            titleOfCollectionLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
            titleOfCollectionLabel_->bottomAnchor().constraintEqualTo(bottomAnchor(), pad ? -18 : -10),
            searchButton_->widthAnchor().constraintEqualToConstant(side),
            searchButton_->heightAnchor().constraintEqualToConstant(side),
            filterButton_->widthAnchor().constraintEqualToConstant(side),
            filterButton_->heightAnchor().constraintEqualToConstant(side),
            buttonRightStack_->centerYAnchor().constraintEqualTo(titleOfCollectionLabel_->centerYAnchor()),
            buttonRightStack_->trailingAnchor().constraintEqualTo(trailingAnchor(), pad ? -14 : -6),
            searchBarView_->leadingAnchor().constraintEqualTo(leadingAnchor(), 16),
            searchBarView_->trailingAnchor().constraintEqualTo(trailingAnchor(), -16),
            searchBarView_->heightAnchor().constraintEqualToConstant(pad ? 72 : 36),
            searchBarView_->bottomAnchor().constraintEqualTo(bottomAnchor(), -10),
        });
    }
    // The base implementation runs on every call, whether or not the bar's own constraints were
    // just made.
    View::updateConstraints();
}

}  // namespace velmora
