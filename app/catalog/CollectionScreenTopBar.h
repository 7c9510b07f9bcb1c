#pragma once
// The catalog screen's top bar. Title mode: the category title in the middle and the search and
// filter buttons on the right. Search mode: the search field with Cancel in their place, the
// keyboard up. The search button enters search mode (and fades out an open filter popover);
// Cancel returns to title mode and then calls onCancleButtonTapped. The filter button opens and
// closes the filter popover through popoverHandler, which the catalog screen sets before either
// button is used. Main thread only.
#include <functional>
#include <memory>

#include "app/catalog/SearchCustomBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/StackView.h"

namespace velmora {

class PopoverFilterFramedViewHandlerIMP;

class CollectionScreenTopBar : public platform::View {
public:
    explicit CollectionScreenTopBar(const platform::Rect& frame = {});

    // The same handler the catalog screen keeps.
    std::shared_ptr<PopoverFilterFramedViewHandlerIMP> popoverHandler;
    std::function<void()> onCancleButtonTapped;

    platform::Label& titleOfCollectionLabel() { return *titleOfCollectionLabel_; }
    platform::Button& searchButton() { return *searchButton_; }
    platform::Button& filterButton() { return *filterButton_; }
    platform::StackView& buttonRightStack() { return *buttonRightStack_; }
    SearchCustomBar& searchBarView() { return *searchBarView_; }

    // The search button's action: search mode, keyboard up, an open popover fades out.
    void initiateSearchButtonTappedEventForSearchAction();
    // The filter button's action: opens or closes the filter popover.
    void handleFilterButtonInteractionAndTriggerEvent();
    // Title and buttons shown, search field hidden (Cancel, and the screen when it leaves).
    void showTitleMode();

    void updateConstraints() override;

private:
    std::shared_ptr<platform::Label> titleOfCollectionLabel_;
    std::shared_ptr<platform::Button> searchButton_;
    std::shared_ptr<platform::Button> filterButton_;
    std::shared_ptr<platform::StackView> buttonRightStack_;
    std::shared_ptr<SearchCustomBar> searchBarView_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
