// Content insets and the safe area: the adjusted content inset each adjustment behaviour gives,
// and a grid under a tab bar whose last row scrolls clear of the bar.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

// Formats insets in top, left, bottom, right order with fractions cut off, so each case can
// compare against one short string and a failure prints all four sides.
std::string str(const EdgeInsets& e) {
    return "{" + std::to_string(int(e.top)) + ", " + std::to_string(int(e.left)) + ", " +
           std::to_string(int(e.bottom)) + ", " + std::to_string(int(e.right)) + "}";
}

TEST(ScrollView, AdjustedContentInsetAddsTheSafeAreaAsTheBehaviourSays) {
    // Puts the main run loop on a virtual clock so the layout passes below do not depend on real
    // time.
    RunLoop::main().useVirtualClock();
    using B = ScrollViewContentInsetAdjustmentBehavior;
    // One row of the table: `adjusted` is the expected adjustedContentInset as formatted by str().
    struct Case {
        B behavior;
        Size content;
        bool bounceVertically;
        const char* adjusted;
    };
    // Safe area inside the holder: the phone's 47 and 34, plus 30 and 40 at the sides.
    for (const Case& c : std::initializer_list<Case>{
             {B::never, {390, 3000}, false, "{10, 5, 20, 5}"},
             {B::always, {100, 100}, false, "{57, 35, 54, 45}"},
             {B::automatic, {100, 100}, false, "{57, 5, 54, 5}"},
             {B::automatic, {1000, 100}, false, "{57, 35, 54, 45}"},
             {B::scrollableAxes, {100, 100}, false, "{10, 5, 20, 5}"},
             {B::scrollableAxes, {100, 100}, true, "{57, 5, 54, 5}"},
             {B::scrollableAxes, {100, 3000}, false, "{57, 5, 54, 5}"},
             {B::scrollableAxes, {1000, 100}, false, "{10, 35, 20, 45}"},
         }) {
        // Each case builds a fresh window, holder and scroll view, so no inset or behaviour
        // carries over from the previous case.
        auto window = View::make<Window>(Device::phone());
        auto holder = View::make<View>(window->bounds());
        // Adds 30 on the left and 40 on the right to the phone's own 47 top and 34 bottom. With
        // `always` that gives {10+47, 5+30, 20+34, 5+40} = {57, 35, 54, 45}.
        holder->setAdditionalSafeAreaInsets({0, 30, 0, 40});
        auto scroll = View::make<ScrollView>(holder->bounds());
        scroll->setContentInset({10, 5, 20, 5});
        scroll->setContentInsetAdjustmentBehavior(c.behavior);
        scroll->setAlwaysBounceVertical(c.bounceVertically);
        scroll->setContentSize(c.content);
        holder->addSubview(scroll);
        window->addSubview(holder);
        window->layoutIfNeeded();
        const EdgeInsets e = scroll->adjustedContentInset();
        // On a failure the message names the behaviour as a number and the content size, because
        // several rows share a behaviour.
        EXPECT_EQ(str(e), c.adjusted) << static_cast<int>(c.behavior) << " " << c.content.width << "x"
                                      << c.content.height;
        // The offsets run from the top inset to where the content's end meets the view's end.
        EXPECT_EQ(scroll->minimumContentOffset().y, -e.top);
        // 844 is the view height. For the 390x3000 `never` row this gives max(-10, 3000+20-844) =
        // 2176. For a 100-high row under `automatic` it gives max(-57, 100+54-844) = -57, so the
        // content cannot scroll at all.
        EXPECT_EQ(scroll->maximumContentOffset().y, std::max(-e.top, c.content.height + e.bottom - 844));
    }
}

// Data source with 31 items in every section. Each cell is dequeued under "Cell", which GridScreen
// registers before it sets this source.
class Items : public CollectionViewDataSource {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return 31; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& indexPath) override {
        return view.dequeueReusableCell("Cell", indexPath);
    }
};

class GridScreen : public ViewController {
public:
    void viewDidLoad() override {
        // The grid starts at the view's bounds and resizes with the view. It is therefore as tall
        // as the whole screen, running under the tab bar.
        grid = View::make<CollectionView>(view()->bounds());
        grid->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        grid->collectionViewLayout().setItemSize({170, 200});
        grid->collectionViewLayout().setSectionInset({16, 16, 16, 16});
        grid->registerClass<CollectionViewCell>("Cell");
        grid->setDataSource(items);
        view()->addSubview(grid);
    }
    std::shared_ptr<Items> items = std::make_shared<Items>();
    std::shared_ptr<CollectionView> grid;
};

// Checks that the tab bar's height reaches the grid's bottom inset, so scrolling to the end puts
// the last row just above the bar. It also checks that the inset falls back to the home area when
// the bar is hidden.
TEST(ScrollView, TheLastRowOfAGridUnderATabBarScrollsClearOfTheBar) {
    RunLoop::main().useVirtualClock();
    auto screen = std::make_shared<GridScreen>();
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({screen});
    auto window = View::make<Window>(Device::phone());
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    // The screen runs under the bar (49 points above the phone's 34-point home area).
    const Rect bar = tabs->tabBar()->convertRectTo(tabs->tabBar()->bounds(), nullptr);
    // The bar is 83 points high: the 49-point bar plus the 34-point home area, flush with the
    // 844-point screen bottom.
    EXPECT_EQ(bar, Rect(0, 844 - 83, 390, 83));
    EXPECT_EQ(screen->view()->frame(), window->bounds());
    EXPECT_EQ(screen->view()->safeAreaInsets().bottom, 83);
    CollectionView& grid = *screen->grid;
    EXPECT_EQ(grid.adjustedContentInset().bottom, 83);

    // Scrolls to the end, then lays out so that cells exist for the newly visible rows.
    grid.setContentOffset(grid.maximumContentOffset());
    window->layoutIfNeeded();
    // Item 30 of section 0 is the 31st and last item.
    auto last = grid.cellForItemAt({0, 30});
    ASSERT_TRUE(last);
    const Rect lastInWindow = last->convertRectTo(last->bounds(), nullptr);
    // The last cell's bottom plus the 16-point section inset meets the bar's top exactly. This
    // holds only because the maximum offset includes the 83-point bottom inset.
    EXPECT_DOUBLE_EQ(lastInWindow.maxY() + 16, bar.minY());

    // Without the bar the safe area is the phone's own again.
    tabs->tabBar()->setHidden(true);
    // Hiding the bar does not by itself relayout the controller's view. The explicit
    // setNeedsLayout lets the next pass recompute the safe area.
    tabs->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(screen->view()->safeAreaInsets().bottom, 34);
    EXPECT_EQ(grid.adjustedContentInset().bottom, 34);
    // Ends the shared application so later tests start without this window's state.
    Application::shared().terminate();
}

}  // namespace
