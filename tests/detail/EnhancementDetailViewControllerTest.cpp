// The detail screen by itself, on the virtual clock: a stored picture shows at once, a screen
// without a category ends a download tap in failed and comes back to ready after 7 s, the
// favourite goes through the store and the callback, and the no-internet overlay stacks per
// appearance. (The download itself runs in the flows, DetailFlowTest.)
#include <gtest/gtest.h>

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "app/data/ContentDatabase.h"
#include "app/data/ItemStoreService.h"
#include "app/detail/EnhancementDetailViewController.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/net/NetworkConditioner.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;
using namespace velmora;
using State = CommonBasiclyButtonButtonType;

namespace {

// Tests the detail screen controller alone on the virtual clock. It covers showing a stored
// picture, the download button's failed state and its return to ready after seven seconds, the
// offline path, favourite toggling through the item store and callback, and the no-internet
// overlay added on each appearance. The suite configures the remote controller with unreachable
// endpoints and starts the shared connectivity monitor once. Each test then goes online, advances
// past a monitor poll, points the content database at a new file, and saves one item in the mods
// store. show builds a screen for that item and category and runs it through a full appearance
// transition.
class DetailScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RunLoop::main().useVirtualClock();
        // Nothing listens there: the monitor's session retries fail at once.
        RemoteContentSettings settings;
        settings.appKey = settings.appSecret = settings.authorizationCode = settings.fallbackRefreshToken = "unused";
        // The token endpoint and both hosts share one loopback address, so every remote request
        // the screen or monitor makes fails without leaving the machine.
        settings.tokenEndpoint = "http://127.0.0.1:1/oauth2/token";
        settings.apiHost = settings.contentHost = "http://127.0.0.1:1";
        DropBoxFileManagementController::configureShared(settings);
        NetworkStatusMonitoringServiceImplementation::shared();  // polls from now on
    }
    void SetUp() override {
        // Each test starts online, and advancing 1.1 s lets the monitor poll, so its reachability
        // matches the condition before any screen is shown.
        NetworkConditioner::setCondition(NetworkCondition::wifi);
        advance(1.1);
        ContentDatabase::useFile(folder_ / "default.db");
        item.id = "night_tyre_model";
        item.image = "night_tyre_model.png";
        item.title = "Night Tyre Model";
        item.description = "About it";
        item.file = "night_tyre_model.zip";
        // The item is stored under mops, so favourite toggling has a stored row to update and
        // fetchAllItems().at(0) finds it.
        itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems({item});
    }
    // The conditioner is shared across tests, so wifi is restored to stop an offline test from
    // leaking into the next one.
    void TearDown() override { NetworkConditioner::setCondition(NetworkCondition::wifi); }

    std::shared_ptr<EnhancementDetailViewController> show(std::optional<EnhancementDetailScreenTypeEnum> category) {
        auto screen = std::make_shared<EnhancementDetailViewController>();
        screen->selectedItem = item;
        screen->screenType = category;
        appear(*screen);
        return screen;
    }
    // Loads the view, then runs an appearing transition without animation, which triggers the
    // screen's appearance handling.
    static void appear(ViewController& screen) {
        screen.loadViewIfNeeded();
        screen.beginAppearanceTransition(true, false);
        screen.endAppearanceTransition();
    }
    // Counts only direct subviews of the root view that are no-internet overlays.
    static std::size_t overlays(ViewController& screen) {
        std::size_t n = 0;
        for (const auto& v : screen.view()->subviews())
            n += dynamic_cast<NoInternetConnectionErrorAlertView*>(v.get()) != nullptr;
        return n;
    }
    static void advance(double s) { RunLoop::main().advance(seconds(s)); }

    testsupport::TemporaryFolder folder_{"detail-screen"};
    MainStruct item;
};

TEST_F(DetailScreen, StoredPictureShowsAtOnceWithoutADownload) {
    // The item carries its picture as a 6 by 4 PNG, so the screen can show it without fetching
    // anything.
    item.imageData = Bitmap(6, 4).pngData();
    LogCapture log;
    auto screen = show(EnhancementDetailScreenTypeEnum::mops);
    ASSERT_TRUE(screen->carImage().image());
    EXPECT_EQ(screen->carImage().image()->pixelWidth(), 6);
    EXPECT_FALSE(screen->carImage().activityIndicator().isAnimating());
    // No image download is logged, so the shown picture came from the item's stored bytes.
    EXPECT_FALSE(log.contains("Downloading image from"));
    EXPECT_EQ(screen->cartName().text(), "Night Tyre Model");
    EXPECT_EQ(screen->cartDescrip().text(), "About it");
    // The mops category is shown with the title Mods.
    EXPECT_EQ(screen->titleOfCollectionLabel().text(), "Mods");
}

TEST_F(DetailScreen, WithoutACategoryADownloadFailsAndIsReadyAgainSevenSecondsLater) {
    LogCapture log;
    auto screen = show(std::nullopt);
    EXPECT_EQ(screen->titleOfCollectionLabel().text(), "");
    EXPECT_FALSE(log.contains("Downloading image from"));
    // Without a category no image fetch starts, and the spinner keeps running.
    EXPECT_TRUE(screen->carImage().activityIndicator().isAnimating());

    // The tap fails immediately, and both buttons stay tappable.
    screen->downloadButtonTapped();
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::failed);
    EXPECT_TRUE(screen->bckBtn().isUserInteractionEnabled());
    EXPECT_TRUE(screen->downloadStatesButton().isUserInteractionEnabled());
    EXPECT_FALSE(screen->downloadStatesButton().timer);  // no dots left running
    // 6.9 s is just short of the seven-second reset; another 0.2 s crosses it, after which the
    // status timer is invalid rather than repeating.
    advance(6.9);
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::failed);
    advance(0.2);
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::common);
    EXPECT_FALSE(screen->downloadStatusTimer->isValid());
}

TEST_F(DetailScreen, OfflineTheButtonStaysFailedAndChecksEverySevenSeconds) {
    auto screen = show(EnhancementDetailScreenTypeEnum::mops);
    // Going offline and advancing past a poll makes the monitor report no access, and the tap then
    // fails without starting a download.
    NetworkConditioner::setCondition(NetworkCondition::offline);
    advance(1.1);  // a poll of the connectivity monitor
    ASSERT_FALSE(
        NetworkStatusMonitoringServiceImplementation::shared().modulatedNetworkAvailabilityMapping_isAccessible());
    LogCapture log;
    screen->downloadButtonTapped();
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::failed);
    EXPECT_FALSE(log.contains("Downloading RAR file from"));
    // 7.05 s passes one seven-second check while still offline, so the button stays failed; the
    // next check after wifi returns sets it back to ready.
    advance(7.05);
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::failed);
    NetworkConditioner::setCondition(NetworkCondition::wifi);
    advance(7.05);
    EXPECT_EQ(screen->downloadStatesButton().btnType, State::common);
}

TEST_F(DetailScreen, FavouriteToggledTwiceGoesThroughTheStoreAndTheCallback) {
    auto screen = show(EnhancementDetailScreenTypeEnum::mops);
    std::vector<bool> reported;
    // The callback receives the favourite state on each toggle and once more when leaving the
    // screen.
    screen->onFavoriteStatusChangeCallback = [&](bool favorite) { reported.push_back(favorite); };
    auto stored = [] {
        return itemStoreService(EnhancementDetailScreenTypeEnum::mops).fetchAllItems().at(0).isFavorite;
    };
    auto heart = [&] { return screen->favButtonView().backgroundImage(ControlState::normal)->name(); };

    EXPECT_EQ(heart(), "like-btn-false");
    screen->favButtonTapped();
    EXPECT_EQ(stored(), true);
    EXPECT_EQ(screen->selectedItem->isFavorite, true);
    EXPECT_EQ(heart(), "like-btn-true");
    screen->favButtonTapped();
    EXPECT_EQ(stored(), false);
    EXPECT_EQ(heart(), "like-btn-false");
    screen->backButtonTapped();
    // true and false come from the two taps, and the final false comes from the back button
    // reporting the current state.
    EXPECT_EQ(reported, (std::vector<bool>{true, false, false}));
}

TEST_F(DetailScreen, EachAppearanceOfflineAddsAnOverlay) {
    // The screen goes offline before it appears, so its very first appearance already adds an
    // overlay.
    NetworkConditioner::setCondition(NetworkCondition::offline);
    advance(1.1);
    auto screen = show(EnhancementDetailScreenTypeEnum::mops);
    EXPECT_EQ(overlays(*screen), 1u);
    // A disappearance followed by a second appearance adds another overlay instead of reusing the
    // first, giving two.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    appear(*screen);
    EXPECT_EQ(overlays(*screen), 2u);
    NetworkConditioner::setCondition(NetworkCondition::wifi);
    advance(1.1);
}

}  // namespace
