#pragma once
// Places, shows and hides the catalog screen's filter popover, and applies the choice made in
// it. One per catalog screen, shared with that screen's top bar; make it with std::make_shared
// (the popover's closure holds it weakly). It holds the screen weakly and does nothing once the
// screen is gone. Main thread only.
//
// showPopover: the popover (190 high on tablet, 124 on phone, preferredWidth wide) fades in over
// 0.5 s at the top right of the grid, inset 48 / 16 from its right edge and 32 / 16 below its
// top; at the top left, inset alike, when the screen lays out right to left.
// filterSelected: the keyboard goes away, the screen's filter is set and applied, the popover
// is hidden. hidePopover: fades it out over 0.5 s and removes it, then the top bar's filter
// button shows its unselected image.
#include <memory>

#include "app/catalog/CollectionViewControllerableViewImplementProtocol.h"
#include "app/catalog/PopoverCollectionViewFor3Keys.h"

namespace velmora {

class PopoverFilterFramedViewHandlerIMP : public std::enable_shared_from_this<PopoverFilterFramedViewHandlerIMP> {
public:
    std::weak_ptr<CollectionViewControllerableViewImplementProtocol> collectionViewControllerDelegate;
    // The popover while it is shown; none otherwise.
    std::shared_ptr<PopoverCollectionViewFor3Keys> popoverCollectionViewForFramingContainer;
    bool iPad = false;

    void showPopover();
    void hidePopover();
    void filterSelected(int index);

    // Forgets `popover` when it is the one shown (after it was faded out and removed).
    void forgetPopover(const PopoverCollectionViewFor3Keys* popover);
};

}  // namespace velmora
