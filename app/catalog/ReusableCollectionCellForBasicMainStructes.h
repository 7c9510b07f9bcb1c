#pragma once
// The catalog grid's card: the item's picture (a spinner while it has none), its title below,
// and a heart over the picture's top-left (leading) corner. A heart tap flips the heart at once,
// then calls modulatedSelectionMapping_onStateChange and the delegate with the new state. The
// card loads nothing itself: the catalog screen fills in the fields below and the picture.
//
// The card gets the shared card gradient on the main queue's next turn after it joins a grid,
// refitted to its bounds on later layout passes. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/catalog/DetailContentScreenViewCallbackerDelegate.h"
#include "app/catalog/LoadIndicatorImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/CollectionView.h"

namespace velmora {

class ReusableCollectionCellForBasicMainStructes : public platform::CollectionViewCell {
public:
    static std::string reuseIdentifier() { return "ReusableCollectionCellForBasicMainStructes"; }

    explicit ReusableCollectionCellForBasicMainStructes(const platform::Rect& frame = {});

    // What the catalog screen sets on each card it hands out.
    std::weak_ptr<DetailContentScreenViewCallbackerDelegate> delegate;
    std::string modId;
    std::function<void(bool)> modulatedSelectionMapping_onStateChange;
    bool modulatedCellMapping_isCellCurrentlySelected = false;

    LoadIndicatorImageView& modImage() { return *modImage_; }
    platform::Label& modName() { return *modName_; }
    platform::Button& favButtonView() { return *favButtonView_; }

    // Shows the heart image of modulatedCellMapping_isCellCurrentlySelected.
    void updateFavoriteButton();
    // The heart's touch-up-inside action.
    void favButtonTapped();

    // Clears the picture and starts its spinner.
    void prepareForReuse() override;
    void updateConstraints() override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<LoadIndicatorImageView> modImage_;
    std::shared_ptr<platform::Label> modName_;
    std::shared_ptr<platform::Button> favButtonView_;
    bool constraintsMade_ = false;
    bool gradientScheduled_ = false;
};

}  // namespace velmora
