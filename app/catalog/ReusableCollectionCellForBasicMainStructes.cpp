/*
 * Builds a catalog card whose picture, title and heart button are laid out with constraints made
 * once, on the first updateConstraints pass. The heart's state lives in
 * modulatedCellMapping_isCellCurrentlySelected. updateFavoriteButton turns that state into an
 * image, and a tap flips it, redraws the heart and reports the new state. The card gradient is
 * first applied by a task posted to the main queue after the cell gains a superview. After that,
 * layoutSubviews applies it again on each pass once a gradient layer exists, so it follows the
 * card's bounds.
 */
#include "app/catalog/ReusableCollectionCellForBasicMainStructes.h"

#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {
bool isPad() { return Device::current().isPad(); }

bool hasGradient(View& view) {
    // Any sublayer that is a GradientLayer counts, wherever it sits among the sublayers.
    for (const auto& sub : view.layer().sublayers())
        if (std::dynamic_pointer_cast<GradientLayer>(sub)) return true;
    return false;
}
}  // namespace

ReusableCollectionCellForBasicMainStructes::ReusableCollectionCellForBasicMainStructes(const Rect& frame)
    : CollectionViewCell(frame) {
    setClipsToBounds(true);
    layer().setCornerRadius(24);

    modImage_ = platform::View::make<LoadIndicatorImageView>();
    modImage_->layer().setCornerRadius(16);
    modImage_->setClipsToBounds(true);
    modImage_->setContentMode(ContentMode::scaleToFill);
    modImage_->setTranslatesAutoresizingMaskIntoConstraints(false);

    modName_ = View::make<Label>();
    modName_->setTextColor(primaryText());
    modName_->setFont(Font::named("TitilliumWeb-SemiBold", isPad() ? 24 : 18));
    modName_->setNumberOfLines(3);
    modName_->setTextAlignment(TextAlignment::center);
    modName_->setLineBreakMode(LineBreakMode::byTruncatingTail);
    modName_->setTranslatesAutoresizingMaskIntoConstraints(false);

    favButtonView_ = View::make<Button>(ButtonType::custom);
    favButtonView_->layer().setCornerRadius(isPad() ? 24 : 16);
    favButtonView_->setClipsToBounds(true);
    favButtonView_->imageView()->setContentMode(ContentMode::scaleAspectFill);
    favButtonView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    favButtonView_->addTarget(this, &ReusableCollectionCellForBasicMainStructes::favButtonTapped,
                              ControlEvent::touchUpInside);
    // The flag is still false at this point, so a new card shows the unselected heart.
    updateFavoriteButton();

    // In this order of adding, the heart is drawn above the picture it overlaps.
    addSubview(modImage_);
    addSubview(modName_);
    addSubview(favButtonView_);
}

void ReusableCollectionCellForBasicMainStructes::updateFavoriteButton() {
    bool on = modulatedCellMapping_isCellCurrentlySelected;
    const char* name =
        isPad() ? (on ? "like-btn-true-ipad" : "like-btn-false-ipad") : (on ? "like-btn-true" : "like-btn-false");
    favButtonView_->setBackgroundImage(Image::named(name));
}

void ReusableCollectionCellForBasicMainStructes::favButtonTapped() {
    // The image flips before either callback runs, so the card shows the new state even when
    // nothing is listening.
    modulatedCellMapping_isCellCurrentlySelected = !modulatedCellMapping_isCellCurrentlySelected;
    updateFavoriteButton();
    bool state = modulatedCellMapping_isCellCurrentlySelected;
    if (modulatedSelectionMapping_onStateChange) modulatedSelectionMapping_onStateChange(state);
    // A delegate that has already been freed is skipped; the closure and the delegate both receive
    // the same new state.
    if (auto d = delegate.lock()) d->favoriteStatusChanged(modId, state);
}

void ReusableCollectionCellForBasicMainStructes::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    // Only the picture is cleared; the title, id and heart state stay as they were until the
    // screen sets them for the new item.
    modImage_->setImage(nullptr);
    modImage_->activityIndicator().startAnimating();
}

// Constraints keep their views weakly, so they are made once the cell is owned.
void ReusableCollectionCellForBasicMainStructes::updateConstraints() {
    // updateConstraints can run many times, and activating this set again would add duplicate
    // constraints.
    if (!constraintsMade_) {
        constraintsMade_ = true;
        bool pad = isPad();
        double heart = pad ? 48 : 32;
        // The picture is inset 9 at the top and sides, at a fixed height of 210 on tablet or 134
        // on phone. The heart is a 48 or 32 square placed 8 in from the picture's top-leading
        // corner. The title is inset 12 on each side and sits 8 below the picture.
        LayoutConstraint::activate({
            modImage_->topAnchor().constraintEqualTo(topAnchor(), 9),
            modImage_->leadingAnchor().constraintEqualTo(leadingAnchor(), 9),
            modImage_->trailingAnchor().constraintEqualTo(trailingAnchor(), -9),
            modImage_->heightAnchor().constraintEqualToConstant(pad ? 210 : 134),
            favButtonView_->widthAnchor().constraintEqualToConstant(heart),
            favButtonView_->heightAnchor().constraintEqualToConstant(heart),
            favButtonView_->topAnchor().constraintEqualTo(modImage_->topAnchor(), 8),
            favButtonView_->leadingAnchor().constraintEqualTo(modImage_->leadingAnchor(), 8),
            modName_->leadingAnchor().constraintEqualTo(leadingAnchor(), 12),
            modName_->trailingAnchor().constraintEqualTo(trailingAnchor(), -12),
            modName_->topAnchor().constraintEqualTo(modImage_->bottomAnchor(), 8),
        });
    }
    // The base pass runs after the cell's own constraints are in place.
    CollectionViewCell::updateConstraints();
}

// The gradient is sized to the card's bounds on the main queue's next turn after the card
// joins its grid (the grid has given it its item size by then).
void ReusableCollectionCellForBasicMainStructes::didMoveToSuperview() {
    CollectionViewCell::didMoveToSuperview();
    // Scheduling happens at most once per cell; a move out of a superview, where superview is
    // null, schedules nothing.
    if (gradientScheduled_ || !superview()) return;
    gradientScheduled_ = true;
    // Held weakly so that a cell freed before the posted turn is skipped.
    std::weak_ptr<View> weak = weakSelf();
    RunLoop::main().post([weak] {
        if (auto cell = weak.lock()) applyCardGradient(*cell);
    });
}

void ReusableCollectionCellForBasicMainStructes::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    // Layout passes apply the gradient only when a gradient sublayer already exists, so nothing is
    // applied here before one is present.
    if (hasGradient(*this)) applyCardGradient(*this);
}

}  // namespace velmora
