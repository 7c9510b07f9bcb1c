/*
 * Places the filter popover over the screen's grid, routes its taps back to this handler, applies
 * the chosen filter to the screen and fades the popover out. The screen is held weakly and locked
 * again in each step. The popover is held strongly in popoverCollectionViewForFramingContainer
 * from showPopover until its fade-out completes and forgetPopover clears it. Closures that call
 * back into the handler capture it through weak_from_this, so a handler freed mid-animation is
 * skipped.
 */
#include "app/catalog/PopoverFilterFramedViewHandlerIMP.h"

#include "app/catalog/CollectionScreenTopBar.h"
#include "app/shell/AppColors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/kit/Responder.h"

namespace velmora {

using namespace platform;

void PopoverFilterFramedViewHandlerIMP::showPopover() {
    auto screen = collectionViewControllerDelegate.lock();
    if (!screen) return;
    View* root = screen->rootView();
    if (!root) return;
    double height = iPad ? 190 : 124;
    // A throwaway popover is built only to measure with, since preferredWidth depends on the
    // titles and font, not on the frame.
    double width = View::make<PopoverCollectionViewFor3Keys>(Rect{0, 0, 0, height})->preferredWidth();
    Rect grid = screen->collectionViewFrame();
    double inset = iPad ? 48 : 16;
    bool rightToLeft = root->effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    // E.g. on phone, with the grid ending at x 390 and width 174, x is 390 - 174 - 16 = 200; right
    // to left it is the grid's minX plus 16.
    double x = rightToLeft ? grid.minX() + inset : grid.maxX() - width - inset;
    double y = grid.minY() + (iPad ? 32 : 16);

    auto popover = platform::View::make<PopoverCollectionViewFor3Keys>(Rect{x, y, width, height});
    popoverCollectionViewForFramingContainer = popover;
    auto blur = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    blur->setFrame(popover->bounds());
    // Inserted at index 0 so the blur lies behind the buttons and separators.
    popover->insertSubview(blur, 0);
    popover->layer().setBorderColor(accentPurple());

    std::weak_ptr<PopoverFilterFramedViewHandlerIMP> weak = weak_from_this();
    // The popover owns this closure, so capturing the handler weakly avoids a cycle with the
    // popover the handler holds.
    popover->modulatedButtonMapping_onButtonSelection = [weak](int index) {
        if (auto handler = weak.lock()) handler->filterSelected(index);
    };

    // Alpha is zeroed before the popover is added, so its first shown frame is transparent.
    popover->setAlpha(0);
    root->addSubview(popover);
    View::animate(0.5, [popover] { popover->setAlpha(1); });
}

void PopoverFilterFramedViewHandlerIMP::filterSelected(int index) {
    auto screen = collectionViewControllerDelegate.lock();
    if (!screen) return;
    // Only indices 0 to 2 are cast to a filter option; any other index just hides the popover.
    if (index >= 0 && index <= 2) {
        if (View* root = screen->rootView()) endEditing(*root);
        screen->setFilterApplied(static_cast<EnhancementFilterOptions>(index));
        screen->applyFilterAndReload();
    }
    hidePopover();
}

void PopoverFilterFramedViewHandlerIMP::hidePopover() {
    // Once the screen is gone, nothing is faded or removed.
    if (collectionViewControllerDelegate.expired()) return;
    // The popover being hidden is the one removed, even if another is shown meanwhile.
    auto popover = popoverCollectionViewForFramingContainer;
    std::weak_ptr<PopoverFilterFramedViewHandlerIMP> weak = weak_from_this();
    View::animate(
        0.5,
        [popover] {
            if (popover) popover->setAlpha(0);
        },
        [weak, popover](bool) {
            auto handler = weak.lock();
            if (popover) popover->removeFromSuperview();
            if (!handler) return;
            handler->forgetPopover(popover.get());
            // The filter button image is reset on a later main-queue turn, after the removal; the
            // screen is looked up again then because it may be gone by that time.
            RunLoop::main().post([weak] {
                auto h = weak.lock();
                if (!h) return;
                auto screen = h->collectionViewControllerDelegate.lock();
                if (!screen) return;
                if (CollectionScreenTopBar* bar = screen->tobBarScreenView())
                    bar->filterButton().setImage(Image::named(h->iPad ? "filter-ipad" : "filter-phone"));
            });
        });
}

void PopoverFilterFramedViewHandlerIMP::forgetPopover(const PopoverCollectionViewFor3Keys* popover) {
    // A newer popover stored in the meantime is kept.
    if (popoverCollectionViewForFramingContainer.get() == popover) popoverCollectionViewForFramingContainer.reset();
}

}  // namespace velmora
