// The tab bar controller in a window on the virtual clock, with a store of its own holding a
// category's items and the servers: the five screens in tab order, the bar's look per idiom and
// per selection, taps through the window, screens kept across switches, the items' order in a
// right-to-left language, the last card and the last server scrolled clear of the bar, and a
// long title shrunk to fit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/data/ContentDatabase.h"
#include "app/data/ItemStoreService.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/shell/AppColors.h"
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;
using velmora::EnhancementDetailScreenTypeEnum;
using velmora::GenAdvancedCustomTabBarControllerImplementation;

namespace {

// One device set-up per run. The name becomes the suffix of each test name through the lambda at
// the instantiation below.
struct TabCase {
    std::string name;
    bool pad;
    bool rightToLeft;
};

// Each test builds its own data folder, database and controller, so screens and stores from one
// parameter never reach the next.
class TabBar : public ::testing::TestWithParam<TabCase> {
protected:
    void SetUp() override {
        // The virtual clock is switched on before anything is created, so virtual time moves only
        // through the advances in settle.
        RunLoop::main().useVirtualClock();
        ::setenv("VELMORA_DATA_DIR", folder_.path().c_str(), 1);
        velmora::ContentDatabase::useFile(folder_ / "default.db");
        // No catalog server: token requests and picture downloads fail at once and are logged.
        auto remote = velmora::RemoteContentSettings::load(velmora::RemoteContentSettings::demoFile());
        ASSERT_TRUE(remote);
        remote->tokenEndpoint = "http://127.0.0.1:9/oauth2/token";
        remote->apiHost = remote->contentHost = "http://127.0.0.1:9";
        velmora::DropBoxFileManagementController::configureShared(*remote);
    }
    void TearDown() override {
        // Controller first, then window, both dropped before the application terminates.
        controller.reset();
        window.reset();
        Application::shared().terminate();
    }
    Device device() const {
        // Only pad picks the tablet. rightToLeft changes nothing but the layout direction, which
        // is why the right-to-left case runs on a phone.
        Device d = GetParam().pad ? Device::tablet() : Device::phone();
        if (GetParam().rightToLeft) d.layoutDirection = LayoutDirection::rightToLeft;
        return d;
    }
    void show() {
        // The current device is set before the controller and window are made, so both are built
        // for the same idiom and direction.
        Device::setCurrent(device());
        controller = std::make_shared<GenAdvancedCustomTabBarControllerImplementation>();
        window = View::make<Window>(device());
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        // Three rounds. Each lets queued work run for 20 ms (the predicate never holds, so the
        // whole wait is used), moves the virtual clock 50 ms and lays out again, for 150 ms of
        // virtual time in all.
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
            RunLoop::main().advance(seconds(0.05));
            window->layoutIfNeeded();
        }
    }
    // A tap at the middle of item `index`, through the window.
    void tap(std::size_t index) {
        // at throws for an index past the items instead of reading beyond them.
        auto& item = *controller->customTabBarItemViews().at(index);
        // Converting to a null view gives window coordinates. A began and an ended at the same
        // point make one tap that the window's own hit testing routes to the item.
        Rect frame = item.convertRectTo(item.bounds(), nullptr);
        Point middle{frame.midX(), frame.midY()};
        window->sendTouch(Window::TouchPhase::began, middle);
        window->sendTouch(Window::TouchPhase::ended, middle);
        settle();
    }
    Rect barFrame() const {
        // The bar is in window coordinates, so it compares directly with the window bounds and the
        // cell bottoms.
        auto& bar = *controller->customTabBarContainerView();
        return bar.convertRectTo(bar.bounds(), nullptr);
    }
    void expectSelected(std::size_t selected) {
        // Checks the controller's index and, for each of the five items, the selected flag, which
        // of its two images is shown, and that label and icon tint are accent purple only on the
        // selected item and grey on the rest.
        EXPECT_EQ(controller->selectedIndex(), selected);
        const auto& items = controller->customTabBarItemViews();
        ASSERT_EQ(items.size(), 5u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            const bool on = i == selected;
            EXPECT_EQ(items[i]->isCurrentlySelected, on);
            EXPECT_EQ(items[i]->iconImageView().image(), on ? items[i]->selectedImage() : items[i]->defaultImage());
            EXPECT_EQ(items[i]->descriptionLabel().textColor(), on ? velmora::accentPurple() : velmora::inactiveGrey());
            EXPECT_EQ(items[i]->iconImageView().tintColor(), on ? velmora::accentPurple() : velmora::inactiveGrey());
        }
    }
    // Scrolls `list` to its end and returns the bottom of its lowest visible cell in window points.
    double lastCellBottom(CollectionView& list) {
        window->layoutIfNeeded();
        // This offset puts the end of the content, bottom inset included, at the bottom of the
        // list. A content height of 2000, an inset of 120 and a visible height of 700 give 1420;
        // shorter content clamps to 0.
        const double end = list.contentSize().height + list.contentInset().bottom - list.bounds().height();
        list.setContentOffset({0, std::max(0.0, end)});
        settle();
        double bottom = 0;
        // Only cells still shown after the scroll are measured, each in window points; with no
        // visible cell the result stays 0.
        for (const auto& cell : list.visibleCells())
            bottom = std::max(bottom, cell->convertRectTo(cell->bounds(), nullptr).maxY());
        return bottom;
    }

    testsupport::TemporaryFolder folder_{"tab-bar"};
    std::shared_ptr<GenAdvancedCustomTabBarControllerImplementation> controller;
    std::shared_ptr<Window> window;
};

TEST_P(TabBar, FiveScreensInTabOrderUnderABarOfItsOwnWithTheModsTabFirst) {
    show();
    const bool pad = GetParam().pad;
    ASSERT_EQ(controller->viewControllers().size(), 5u);
    // The first four tabs are the category screens in this order; the fifth is the server list.
    const EnhancementDetailScreenTypeEnum categories[] = {
        EnhancementDetailScreenTypeEnum::mops, EnhancementDetailScreenTypeEnum::cars,
        EnhancementDetailScreenTypeEnum::tracks, EnhancementDetailScreenTypeEnum::сartographic};
    for (std::size_t i = 0; i < 4; ++i) {
        auto* screen = dynamic_cast<velmora::ModulatedCollectionMappingScreen*>(controller->viewControllers()[i].get());
        ASSERT_NE(screen, nullptr) << i;
        EXPECT_EQ(screen->screenType, categories[i]);
    }
    EXPECT_NE(dynamic_cast<velmora::ServerCollectionScreenView*>(controller->viewControllers()[4].get()), nullptr);
    // The built-in tab bar stays hidden, and the controller draws its own bar instead.
    EXPECT_TRUE(controller->tabBar()->isHidden());
    EXPECT_EQ(controller->selectedViewController(), controller->viewControllers()[0].get());
    expectSelected(0);

    // The bar: full width along the bottom, above the screen shown; items of equal width from
    // left to right in tab order whatever the language, icons square per idiom.
    const Rect screen = window->bounds();
    const Rect bar = barFrame();
    // The bar is 92 points high on a phone and 136 on a tablet, flush with the bottom edge and as
    // wide as the window.
    EXPECT_EQ(bar.height(), pad ? 136 : 92);
    EXPECT_EQ(bar.maxY(), screen.maxY());
    EXPECT_EQ(bar.width(), screen.width());
    const auto& rootSubviews = controller->view()->subviews();
    // As the last subview, the bar is drawn above whichever screen is shown.
    EXPECT_EQ(rootSubviews.back(), controller->customTabBarContainerView());
    const auto& items = controller->customTabBarItemViews();
    // Items sit between side margins and share the rest equally. On a 390-point-wide window a
    // phone item is (390 - 32) / 5 = 71.6 points wide from x = 16; x only grows, so right-to-left
    // keeps tab order from left to right.
    const double side = pad ? 48 : 16;
    double expectedX = side;
    const double width = (screen.width() - 2 * side) / 5;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Rect frame = items[i]->convertRectTo(items[i]->bounds(), nullptr);
        EXPECT_NEAR(frame.minX(), expectedX, 0.5) << i;
        EXPECT_NEAR(frame.width(), width, 0.5) << i;
        // Each item is 30 points shorter than the bar.
        EXPECT_NEAR(frame.height(), bar.height() - 30, 0.5) << i;
        expectedX += width;
        EXPECT_EQ(items[i]->iconImageView().frame().size, (Size{pad ? 48.0 : 24.0, pad ? 48.0 : 24.0})) << i;
    }
    // The image names are checked as they stand, with the -ipad variant on tablets.
    EXPECT_EQ(items[0]->selectedImage(), Image::named(pad ? "tb-rockect-true-ipad" : "tb-rockect-true"));
    EXPECT_EQ(items[4]->defaultImage(), Image::named(pad ? "tb-database-false-ipad" : "tb-database-false"));
}

TEST_P(TabBar, TapsSwitchScreensAtOnceAndTheScreensLiveOn) {
    show();
    // Pointers to the five screens are taken once, so the final loop can prove that taps never
    // replace a screen.
    const std::vector<ViewController*> children = [&] {
        std::vector<ViewController*> all;
        for (const auto& c : controller->viewControllers()) all.push_back(c.get());
        return all;
    }();
    tap(4);
    EXPECT_EQ(controller->selectedViewController(), children[4]);
    // A window on the server screen's view shows that the view was put into the hierarchy, not
    // only selected.
    EXPECT_TRUE(children[4]->view()->window() != nullptr);
    // The bar stays on top after the switch.
    EXPECT_EQ(controller->view()->subviews().back(), controller->customTabBarContainerView());
    expectSelected(4);
    tap(4);  // the selected item again: the same state
    expectSelected(4);
    tap(2);
    expectSelected(2);
    EXPECT_EQ(controller->selectedViewController(), children[2]);
    tap(0);
    expectSelected(0);
    // The same instances, in the same order, after four switches.
    for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(controller->viewControllers()[i].get(), children[i]);
}

TEST_P(TabBar, TheLastCardAndTheLastServerScrollClearOfTheBar) {
    std::vector<velmora::MainStruct> items;
    // Twenty-five mod entries are saved before show, so the screen finds them when it first loads.
    for (int i = 0; i < 25; ++i) {
        velmora::MainStruct item;
        item.id = "item_" + std::to_string(i);
        item.image = "item_" + std::to_string(i) + ".png";
        item.title = "Item " + std::to_string(i);
        item.description = "About item " + std::to_string(i);
        item.file = "item_" + std::to_string(i) + ".zip";
        items.push_back(item);
    }
    velmora::itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems(items);
    std::vector<velmora::ServerENT> servers;
    for (int i = 0; i < 25; ++i)
        servers.push_back(
            {"10.0.0." + std::to_string(i), "Server " + std::to_string(i), "EU", "10.0.0." + std::to_string(i)});
    // The servers are stored the same way before show, for the fifth tab.
    velmora::ServerRealmManagerSharedImp::shared().saveServers(servers);
    show();

    const double barTop = barFrame().minY();
    auto& mods = dynamic_cast<velmora::ModulatedCollectionMappingScreen&>(*controller->viewControllers()[0]);
    ASSERT_EQ(mods.collectionView().numberOfItems(0), 25);
    // The bottom of the last card, scrolled fully down, must not reach below the top of the bar.
    EXPECT_LE(lastCellBottom(mods.collectionView()), barTop);

    // The server list is measured only after its tab is tapped and its screen is shown.
    tap(4);
    auto& list = dynamic_cast<velmora::ServerCollectionScreenView&>(*controller->viewControllers()[4]);
    ASSERT_EQ(list.servers().size(), 25u);
    EXPECT_LE(lastCellBottom(list.collectionView()), barTop);
}

// Phone, tablet and right-to-left phone; the lambda turns each case's name into the test name's
// suffix.
INSTANTIATE_TEST_SUITE_P(OnEachDevice, TabBar,
                         ::testing::Values(TabCase{"phone", false, false}, TabCase{"tablet", true, false},
                                           TabCase{"phoneRightToLeft", false, true}),
                         [](const auto& info) { return info.param.name; });

// A lone item, 70 by 62 points, on a phone and outside any bar.
TEST(TabBarItem, ALongTitleShrinksToTheItemsWidthAndATapCallsTheClosure) {
    Device::setCurrent(Device::phone());
    auto item = View::make<velmora::AdvancedTabBarItemCustomView>(
        "A very long localized title for a tab", Image::named("tb-car-false"), Image::named("tb-car-true"));
    item->setFrame({0, 0, 70, 62});
    item->layoutIfNeeded();
    auto& label = item->descriptionLabel();
    // The title keeps to one line within 70 points by shrinking its font below 12 points, but not
    // under 1.2.
    EXPECT_LE(label.frame().width(), 70);
    EXPECT_EQ(label.numberOfLines(), 1);
    EXPECT_LT(label.effectiveStyle().font.pointSize(), 12);
    EXPECT_GE(label.effectiveStyle().font.pointSize(), 1.2);

    int taps = 0;
    item->processUserTapGestureEventAndRespond();  // no closure yet: nothing happens
    // Only the call made after the closure is set reaches it, so the count is one.
    item->onItemTapped = [&] { ++taps; };
    item->processUserTapGestureEventAndRespond();
    EXPECT_EQ(taps, 1);
}

}  // namespace
