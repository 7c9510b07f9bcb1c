#pragma once
// What the filter popover handler needs of the catalog screen that owns it: where to put the
// popover (the screen's root view, its grid's frame), the filter to set and apply, and the
// top bar whose filter button shows whether the popover is open. The catalog screen is the
// only implementer; the handler holds it weakly. Main thread only.
#include "app/catalog/EnhancementFilterOptions.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace velmora {

class CollectionScreenTopBar;

class CollectionViewControllerableViewImplementProtocol {
public:
    virtual ~CollectionViewControllerableViewImplementProtocol() = default;
    virtual platform::View* rootView() = 0;
    // The grid's frame in the root view's coordinates.
    virtual platform::Rect collectionViewFrame() = 0;
    virtual EnhancementFilterOptions filterApplied() const = 0;
    virtual void setFilterApplied(EnhancementFilterOptions filter) = 0;
    virtual void applyFilterAndReload() = 0;
    virtual CollectionScreenTopBar* tobBarScreenView() = 0;
};

}  // namespace velmora
