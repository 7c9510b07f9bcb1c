// The top bar with its search field, the search drop-down and the filter popover with its
// handler, driven as the catalog screen drives them (a stand-in screen below), on the virtual
// clock: modes, Cancel, placement per idiom and direction, choices, dismissal, search results.
#include <gtest/gtest.h>

#include <cmath>

#include "app/catalog/CatalogSearch.h"
#include "app/catalog/CollectionScreenTopBar.h"
#include "app/catalog/ExtendedCustomSearchContentDisplayViewCellComponent.h"
#include "app/catalog/FilteredSearchableDropingDownInterface.h"
#include "app/catalog/PopoverFilterFramedViewHandlerIMP.h"
#include "app/shell/AppColors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using namespace velmora;

namespace {

// Frames compared to a thousandth of a point (they pass through centres and sizes).
::testing::AssertionResult near(const Rect& a, const Rect& b) {
    // The tolerance is absolute, and on failure both rectangles are printed in full.
    auto close = [](double x, double y) { return std::abs(x - y) < 1e-3; };
    if (close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) && close(a.height(), b.height()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.x() << ", " << a.y() << ", " << a.width() << ", " << a.height()
                                         << "} is not {" << b.x() << ", " << b.y() << ", " << b.width() << ", "
                                         << b.height() << "}";
}

// The current device is set for the lifetime of the scope, and the previous one is restored on
// destruction.
struct DeviceScope {
    explicit DeviceScope(const Device& device) : saved(Device::current()) { Device::setCurrent(device); }
    ~DeviceScope() { Device::setCurrent(saved); }
    Device saved;
};

// What the catalog screen gives the handler: its root view (a window here), its grid's frame
// under a top bar, its filter.
struct StandInScreen : CollectionViewControllerableViewImplementProtocol {
    // The bar is 112 tall on a tablet and 100 on a phone. It spans the screen width at the top of
    // the window, and the grid takes the rest: on the 390-wide phone the grid is {0, 100, 390,
    // screen height - 100}.
    explicit StandInScreen(const Device& device) : window(View::make<Window>(device)) {
        double barHeight = device.isPad() ? 112 : 100;
        bar = platform::View::make<CollectionScreenTopBar>(Rect{0, 0, device.screenSize.width, barHeight});
        window->addSubview(bar);
        grid = {0, barHeight, device.screenSize.width, device.screenSize.height - barHeight};
    }
    // The handler is given the screen through these overrides. The tests read back filter and
    // reloads to see what a choice did.
    View* rootView() override { return window.get(); }
    Rect collectionViewFrame() override { return grid; }
    EnhancementFilterOptions filterApplied() const override { return filter; }
    void setFilterApplied(EnhancementFilterOptions f) override { filter = f; }
    void applyFilterAndReload() override { ++reloads; }
    CollectionScreenTopBar* tobBarScreenView() override { return bar.get(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionScreenTopBar> bar;
    Rect grid;
    // The filter starts at all. reloads counts calls to applyFilterAndReload.
    EnhancementFilterOptions filter = EnhancementFilterOptions::all;
    int reloads = 0;
};

struct TopBarFixture : ::testing::Test {
    // Each call builds a fresh screen and handler, so a test can call start once per case.
    void start(const Device& device) {
        RunLoop::main().useVirtualClock();
        // The old scope has to go before the new one is made. Otherwise the new scope would be
        // built first and save the previous case's device. Destroying the old scope afterwards
        // would then restore an even older device over the new one.
        scope.reset();
        scope = std::make_unique<DeviceScope>(device);
        screen = std::make_shared<StandInScreen>(device);
        handler = std::make_shared<PopoverFilterFramedViewHandlerIMP>();
        handler->iPad = device.isPad();
        // WithTheScreenGoneTheHandlerDoesNothing expects the handler to behave as if the screen
        // were gone after screen.reset(). So this reference must not keep the screen alive.
        handler->collectionViewControllerDelegate = screen;
        screen->bar->popoverHandler = handler;
        // This layout pass gives the bar and its buttons frames before any test reads them.
        screen->window->layoutIfNeeded();
    }
    // Lets the 0.5 s fades and the work they post run.
    void settle() { RunLoop::main().advance(seconds(0.6)); }
    std::string filterImage() { return screen->bar->filterButton().currentImage()->name(); }

    std::unique_ptr<DeviceScope> scope;
    std::shared_ptr<StandInScreen> screen;
    std::shared_ptr<PopoverFilterFramedViewHandlerIMP> handler;
};

TEST_F(TopBarFixture, PopoverIsPlacedAtTheGridsTrailingTopForEachIdiomAndDirection) {
    struct Case {
        Device device;
        LayoutDirection direction;
        Rect frame;
    };
    Device phone = Device::phone(), tablet = Device::tablet();
    std::vector<Case> cases = {
        {phone, LayoutDirection::leftToRight, {390 - 174 - 16, 100 + 16, 174, 124}},
        {phone, LayoutDirection::rightToLeft, {16, 100 + 16, 174, 124}},
        {tablet, LayoutDirection::leftToRight, {1024 - 328 - 48, 112 + 32, 328, 190}},
        {tablet, LayoutDirection::rightToLeft, {48, 112 + 32, 328, 190}},
    };
    // Each case is copied so that the direction can be set on its own device value. start then
    // makes that device current.
    for (Case c : cases) {
        c.device.layoutDirection = c.direction;
        start(c.device);
        screen->bar->handleFilterButtonInteractionAndTriggerEvent();
        auto popover = handler->popoverCollectionViewForFramingContainer;
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(near(popover->frame(), c.frame)) << c.device.name << int(c.direction);
        // The popover is added directly to the window, which is the root view. Its model alpha is
        // already 1 while it fades in.
        EXPECT_EQ(popover->superview(), screen->window.get());
        EXPECT_EQ(popover->alpha(), 1);
        EXPECT_EQ(popover->layer().borderColor(), accentPurple());
        EXPECT_EQ(popover->layer().cornerRadius(), 20);
        EXPECT_NE(dynamic_cast<VisualEffectView*>(popover->subviews().front().get()), nullptr);
        // The three buttons split the popover's height equally. On a phone 124 / 3 is about 41.33,
        // which is why near() is used.
        double rowHeight = c.frame.height() / 3;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(
                near(popover->buttons()[std::size_t(i)]->frame(), {0, rowHeight * i, c.frame.width(), rowHeight}));
        EXPECT_EQ(filterImage(), c.device.isPad() ? "filter-ipad-selected" : "filter-phone-selected");
    }
}

TEST_F(TopBarFixture, TheFilterButtonOpensAndClosesThePopover) {
    start(Device::phone());
    screen->bar->handleFilterButtonInteractionAndTriggerEvent();
    auto popover = handler->popoverCollectionViewForFramingContainer;
    ASSERT_NE(popover, nullptr);
    // presentationAlpha is what is on screen during the fade, and alpha is the target. Just after
    // showing, the target is 1 and the screen shows 0. Just after hiding, the target is 0 and the
    // screen still shows 1.
    EXPECT_EQ(popover->presentationAlpha(), 0);  // fading in
    settle();
    EXPECT_EQ(popover->presentationAlpha(), 1);
    screen->bar->handleFilterButtonInteractionAndTriggerEvent();
    // Closing with the filter button restores the plain image at once and applies no filter, so
    // reloads stays 0.
    EXPECT_EQ(filterImage(), "filter-phone");
    EXPECT_EQ(popover->alpha(), 0);
    EXPECT_EQ(popover->presentationAlpha(), 1);  // fading out
    settle();
    // Once the fade ends, the popover is removed from the window and the handler drops it.
    EXPECT_EQ(popover->superview(), nullptr);
    EXPECT_EQ(handler->popoverCollectionViewForFramingContainer, nullptr);
    EXPECT_EQ(filterImage(), "filter-phone");
    EXPECT_EQ(screen->reloads, 0);
}

// Indices 0 to 2 tap the three rows. Each one sets its filter, reloads once and ends editing.
// Index 3 is called directly because there is no fourth button: the filter stays lastAdded,
// nothing reloads and the field keeps focus.
TEST_F(TopBarFixture, EachChoiceSetsAndAppliesItsFilterThenClosesThePopover) {
    struct Case {
        int index;
        EnhancementFilterOptions filter;
        int reloads;
    };
    for (const Case& c :
         {Case{0, EnhancementFilterOptions::all, 1}, Case{1, EnhancementFilterOptions::favourites, 1},
          Case{2, EnhancementFilterOptions::lastAdded, 1}, Case{3, EnhancementFilterOptions::lastAdded, 0}}) {
        start(Device::tablet());
        // Starting from lastAdded shows choices 0 and 1 as changes. Choice 2 shows that a reload
        // happens even when the filter does not change.
        screen->filter = EnhancementFilterOptions::lastAdded;
        // A focused field in the window lets the test see whether a choice ends editing.
        auto field = View::make<TextField>(Rect{0, 300, 200, 40});
        screen->window->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        screen->bar->handleFilterButtonInteractionAndTriggerEvent();
        auto popover = handler->popoverCollectionViewForFramingContainer;
        ASSERT_NE(popover, nullptr);
        if (c.index < 3)
            popover->buttons()[std::size_t(c.index)]->sendActions(ControlEvent::touchUpInside);
        else
            popover->modulatedButtonMapping_onButtonSelection(c.index);
        EXPECT_EQ(screen->filter, c.filter) << c.index;
        EXPECT_EQ(screen->reloads, c.reloads) << c.index;
        EXPECT_EQ(field->isFirstResponder(), c.index >= 3) << c.index;
        settle();
        EXPECT_EQ(popover->superview(), nullptr) << c.index;
        EXPECT_EQ(handler->popoverCollectionViewForFramingContainer, nullptr);
        // Every case ends with the popover gone and the plain tablet image, including index 3.
        EXPECT_EQ(filterImage(), "filter-ipad");
    }
}

TEST_F(TopBarFixture, StartingASearchFadesOutThePopoverAndKeepsTheSelectedFilterImage) {
    start(Device::phone());
    screen->bar->handleFilterButtonInteractionAndTriggerEvent();
    auto popover = handler->popoverCollectionViewForFramingContainer;
    // Starting a search hides the title and the right-hand buttons, shows the search bar with its
    // field focused, and fades out the open popover.
    screen->bar->initiateSearchButtonTappedEventForSearchAction();
    EXPECT_TRUE(screen->bar->titleOfCollectionLabel().isHidden());
    EXPECT_TRUE(screen->bar->buttonRightStack().isHidden());
    EXPECT_FALSE(screen->bar->searchBarView().isHidden());
    EXPECT_TRUE(screen->bar->searchBarView().textField().isFirstResponder());
    settle();
    EXPECT_EQ(popover->superview(), nullptr);
    EXPECT_EQ(handler->popoverCollectionViewForFramingContainer, nullptr);
    // The selected filter image stays after the fade, unlike a close done with the filter button.
    EXPECT_EQ(filterImage(), "filter-phone-selected");
    // The next filter tap opens a popover again.
    screen->bar->handleFilterButtonInteractionAndTriggerEvent();
    EXPECT_NE(handler->popoverCollectionViewForFramingContainer, nullptr);
}

// Hiding and then showing at once gives a new popover. The first one's fade-out completion runs
// during settle, but it must remove only that first view and must not clear the handler's
// reference to the second.
TEST_F(TopBarFixture, AHidingPopoverDoesNotTakeANewerOneWithIt) {
    start(Device::phone());
    handler->showPopover();
    auto first = handler->popoverCollectionViewForFramingContainer;
    handler->hidePopover();
    handler->showPopover();
    auto second = handler->popoverCollectionViewForFramingContainer;
    settle();
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(handler->popoverCollectionViewForFramingContainer, second);
    EXPECT_EQ(second->superview(), screen->window.get());
}

TEST_F(TopBarFixture, WithTheScreenGoneTheHandlerDoesNothing) {
    start(Device::phone());
    screen->bar->handleFilterButtonInteractionAndTriggerEvent();
    auto popover = handler->popoverCollectionViewForFramingContainer;
    // The test keeps its own copy of the window, so the window outlives the screen. After that,
    // filterSelected, hidePopover and showPopover must leave the open popover untouched.
    auto window = screen->window;
    screen.reset();
    handler->filterSelected(1);
    handler->hidePopover();
    handler->showPopover();
    RunLoop::main().advance(seconds(0.6));
    EXPECT_EQ(handler->popoverCollectionViewForFramingContainer, popover);
    EXPECT_EQ(popover->superview(), window.get());
}

TEST_F(TopBarFixture, CancelEmptiesTheFieldThenRestoresTitleModeAndTellsTheScreen) {
    start(Device::phone());
    CollectionScreenTopBar& bar = *screen->bar;
    int told = 0;
    // The callback checks the state at the moment Cancel is reported: the field is empty, the
    // title is shown and the search bar is hidden. So the bar restores title mode before it calls
    // onCancleButtonTapped.
    bar.onCancleButtonTapped = [&] {
        ++told;
        EXPECT_EQ(bar.searchBarView().textField().text(), "");
        EXPECT_FALSE(bar.titleOfCollectionLabel().isHidden());
        EXPECT_TRUE(bar.searchBarView().isHidden());
    };
    bar.initiateSearchButtonTappedEventForSearchAction();
    bar.searchBarView().textField().insertText("rally");
    bar.searchBarView().cancelButton().sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(bar.buttonRightStack().isHidden());
}

TEST_F(TopBarFixture, LaysOutTitleButtonsAndSearchFieldForEachIdiom) {
    struct Case {
        Device device;
        double button, trailing, searchHeight, fieldWidth, cancelWidth;
        std::string titleFont;
    };
    // On the phone the search bar is 390 - 32 = 358 wide. The field is 358 - 8 - 60 = 290, which
    // leaves an 8-point gap and a 60-point Cancel. The tablet's field and Cancel are fixed at 560
    // and 108.
    for (const Case& c : {Case{Device::phone(), 44, 6, 36, 390 - 32 - 8 - 60, 60, "TitilliumWeb-SemiBold"},
                          Case{Device::tablet(), 88, 14, 72, 560, 108, ""}}) {
        start(c.device);
        CollectionScreenTopBar& bar = *screen->bar;
        bar.titleOfCollectionLabel().setText("Mods");
        bar.initiateSearchButtonTappedEventForSearchAction();
        // Layout runs again after entering search mode, so the frames reflect that mode.
        screen->window->layoutIfNeeded();
        double width = c.device.screenSize.width, height = bar.bounds().height();
        EXPECT_EQ(bar.backgroundColor(), appBackground().withAlphaComponent(0.64));
        EXPECT_EQ(bar.searchButton().frame().size, (Size{c.button, c.button}));
        EXPECT_EQ(bar.filterButton().frame().size, (Size{c.button, c.button}));
        // The right stack ends 6 (phone) or 14 (tablet) before the bar's trailing edge.
        EXPECT_EQ(bar.buttonRightStack().frame().maxX(), width - c.trailing);
        // The search bar sits 16 in from each side and 10 above the bar's bottom. On the phone
        // that is y = 100 - 10 - 36 = 54.
        EXPECT_EQ(bar.searchBarView().frame(), (Rect{16, height - 10 - c.searchHeight, width - 32, c.searchHeight}));
        EXPECT_EQ(bar.searchBarView().textField().frame().width(), c.fieldWidth) << c.device.name;
        EXPECT_EQ(bar.searchBarView().cancelButton().frame().width(), c.cancelWidth) << c.device.name;
        // The tablet asks for "TitilliumWeb-Semibold", which is not registered: the default font stays.
        if (!c.titleFont.empty())
            EXPECT_EQ(bar.titleOfCollectionLabel().font().fontName(), c.titleFont);
        else
            EXPECT_NE(bar.titleOfCollectionLabel().font().fontName().rfind("TitilliumWeb", 0), 0u);
    }
    // The tablet's field is centred in the bar, Cancel 16 after it.
    TextField& field = screen->bar->searchBarView().textField();
    // After the loop, the screen is the tablet's. The field's rectangle in bar coordinates is
    // centred at 512 and is 64 tall inside the 72-tall search bar.
    Rect inBar = field.convertRectTo(field.bounds(), screen->bar.get());
    EXPECT_EQ(inBar.midX(), 1024.0 / 2);
    EXPECT_EQ(inBar.height(), 64);
}

// Only id and title are set; every other field keeps its default.
MainStruct item(const char* id, const char* title) {
    MainStruct m;
    m.id = id;
    m.title = title;
    return m;
}

TEST(CatalogSearch, MatchesLowerCasedTitlesInOrderAndNothingForEmptyText) {
    std::vector<MainStruct> shown = {item("a", "Night City Track"), item("b", "Rally Hatchback"),
                                     item("c", "ÉTÉ Circuit"), item("d", "Forest Rally Track")};
    struct Case {
        const char* text;
        std::vector<std::string> ids;
    };
    // Matching ignores case, including accented capitals ("été" finds "ÉTÉ Circuit"). Matches keep
    // the input order, and empty text gives no results rather than all of them.
    for (const Case& c : {Case{"track", {"a", "d"}}, Case{"TRACK", {"a", "d"}}, Case{"rally", {"b", "d"}},
                          Case{"été", {"c"}}, Case{"", {}}, Case{"zzz", {}}}) {
        std::vector<std::string> ids;
        for (const auto& m : titleSearchResults(shown, c.text)) ids.push_back(m.id.str());
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    // Heights are capped at five rows: 5 × 48 = 240 on a phone and 5 × 54 = 270 on a tablet. One
    // result gives one 48 row, and no results give 0.
    EXPECT_EQ(searchResultsHeight(7, false), 240);
    EXPECT_EQ(searchResultsHeight(7, true), 270);
    EXPECT_EQ(searchResultsHeight(1, false), 48);
    EXPECT_EQ(searchResultsHeight(0, true), 0);
}

TEST(SearchDropDown, ListsTheResultTitlesAndReportsAPickedRowWithoutHiding) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto dropDown = FilteredSearchableDropingDownInterface::make(Rect{16, 112, 283, 144});
    window->addSubview(dropDown);
    dropDown->filteredResults = {item("a", "Night City Track"), item("b", "Rally Hatchback"), item("c", "Snow")};
    std::vector<std::string> picked;
    dropDown->onDismissCompl = [&](const MainStruct& m) { picked.push_back(m.id.str()); };
    // Reloading and laying out first make sure the rows exist before cellForRowAt asks for row 1.
    dropDown->resultsTable->reloadData();
    window->layoutIfNeeded();
    ASSERT_EQ(dropDown->resultsTable->numberOfRows(0), 3);
    auto row = std::dynamic_pointer_cast<ExtendedCustomSearchContentDisplayViewCellComponent>(
        dropDown->resultsTable->cellForRowAt({0, 1}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cellName().text(), "Rally Hatchback");
    EXPECT_EQ(row->frame().height(), 48);
    EXPECT_EQ(row->cellName().frame().y(), 10);
    // Picking row 2 reports item "c" through onDismissCompl, and the drop-down stays visible.
    dropDown->didSelectRowAt(*dropDown->resultsTable, {0, 2});
    EXPECT_EQ(picked, (std::vector<std::string>{"c"}));
    EXPECT_FALSE(dropDown->isHidden());
}

}  // namespace
