// The catalog screen against the real stores and a remote it controls: loading only while the
// store is empty (with the 20 s time-out), the filter and the empty-list label, hearts, item
// sizes, search, and the pictures: the prefetch that checks the item, one retry loop per item,
// stored bytes decoded off the main thread, and the bounded cache that memory pressure empties.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "app/catalog/ModulatedCollectionMappingScreen.h"
#include "app/data/ContentDatabase.h"
#include "platform/foundation/MemoryPressure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;
using namespace velmora;

namespace {

using Screen = ModulatedCollectionMappingScreen;
using Cell = ReusableCollectionCellForBasicMainStructes;

Data pictureBytes(int width = 8, int height = 6) { return Bitmap(width, height).pngData(); }

MainStruct item(const std::string& id, const std::string& title, bool favourite = false, bool lastAdded = false) {
    MainStruct m;
    m.id = id;
    m.image = id + ".png";
    m.title = title;
    m.file = id + ".zip";
    m.isLastAdded = lastAdded;
    m.isFavorite = favourite;
    return m;
}

// The remote as the screen sees it: loads and preview downloads wait until the test answers
// them, from another thread as the real ones do.
struct Remote {
    struct Load {
        std::function<void(std::vector<MainStruct>)> onSuccess;
        std::function<void()> onFailure;
    };
    struct Download {
        std::string path;
        Screen::BytesCompletion completion;
    };
    std::vector<Load> loads;  // main thread
    std::mutex mutex;
    std::vector<Download> downloads;  // GUARDED_BY(mutex)

    std::size_t downloadCount() {
        std::lock_guard lock(mutex);
        return downloads.size();
    }
    std::vector<Download> take() {
        std::lock_guard lock(mutex);
        return std::exchange(downloads, {});
    }
    // Answers each download of `taken` off the main thread, then lets the main queue run.
    static void answer(std::vector<Download> taken,
                       const std::function<std::optional<Data>(const std::string&)>& with) {
        std::thread([&] {
            for (auto& d : taken) d.completion(with(d.path));
        }).join();
    }
};

// The real store of the mods, counting its listings.
struct CountingStore final : ItemStoreService {
    explicit CountingStore(const ItemStoreService& store) : real(store) {}
    void saveItems(const std::vector<MainStruct>& items) const override { real.saveItems(items); }
    std::vector<MainStruct> fetchAllItems() const override {
        ++listings;
        return real.fetchAllItems();
    }
    std::vector<MainStruct> fetchAllItemsWithoutImageData() const override {
        ++listings;
        return real.fetchAllItemsWithoutImageData();
    }
    std::optional<Data> imageData(const std::string& id) const override { return real.imageData(id); }
    bool hasItems() const override { return real.hasItems(); }
    std::uint64_t changeStamp() const override { return real.changeStamp(); }
    void updateImageData(const std::string& id, const Data& bytes,
                         const std::function<void()>& completion) const override {
        real.updateImageData(id, bytes, completion);
    }
    void setFavorite(const std::string& id, bool isFavorite) const override { real.setFavorite(id, isFavorite); }
    EnhancementDetailScreenTypeEnum category() const override { return real.category(); }

    const ItemStoreService& real;
    mutable int listings = 0;
};

struct CatalogScreen : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        ContentDatabase::useFile(folder / "default.db");
    }
    void TearDown() override {
        screen.reset();
        window.reset();
        Application::shared().terminate();
    }
    const ItemStoreService& store() { return itemStoreService(EnhancementDetailScreenTypeEnum::mops); }

    Screen::Services services() {
        Screen::Services s;
        s.fetchContent = [this](EnhancementDetailScreenTypeEnum, std::function<void(std::vector<MainStruct>)> ok,
                                std::function<void()> failed) {
            remote.loads.push_back({std::move(ok), std::move(failed)});
        };
        s.downloadPreviewImage = [this](const std::string& path, Screen::BytesCompletion completion) {
            std::lock_guard lock(remote.mutex);
            remote.downloads.push_back({path, std::move(completion)});
        };
        s.store = [this](EnhancementDetailScreenTypeEnum category) -> const ItemStoreService& {
            return countingStore ? *countingStore : itemStoreService(category);
        };
        s.connectivityMonitor = [] { return nullptr; };
        s.makeDetailScreen = [this](EnhancementDetailScreenTypeEnum, const MainStruct& picked,
                                    Screen::FavoriteCallback cb) {
            opened.push_back(picked.id.str());
            openedWithBytes.push_back(picked.imageData.has_value());
            detailCallback = std::move(cb);
            return std::make_shared<ViewController>();
        };
        return s;
    }
    void show(bool settled = true) {
        Device::setCurrent(Device::phone());
        screen = std::make_shared<Screen>(services());
        window = View::make<Window>(Device::phone());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        if (settled) settle();
    }
    // Lets the main queue run the work other threads posted, and lays out.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(30));
            RunLoop::main().advance(seconds(0.01));
            window->layoutIfNeeded();
        }
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (const auto& m : screen->moppsArrayForDisplaying()) ids.push_back(m.id.str());
        return ids;
    }
    std::vector<Cell*> cells() {
        std::vector<Cell*> out;
        for (const auto& c : screen->collectionView().visibleCells()) out.push_back(dynamic_cast<Cell*>(c.get()));
        return out;
    }
    Cell* cellOf(const std::string& id) {
        for (Cell* c : cells())
            if (c->modId == id) return c;
        return nullptr;
    }

    testsupport::TemporaryFolder folder{"catalog-screen"};
    std::unique_ptr<CountingStore> countingStore;  // the store the screen uses, when set
    Remote remote;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<Window> window;
    std::vector<std::string> opened;
    std::vector<bool> openedWithBytes;
    Screen::FavoriteCallback detailCallback;
};

TEST_F(CatalogScreen, EmptyStoreLoadsTwiceOnFirstAppearanceThenNeverAgain) {
    show();
    // viewDidLoad's load and the appearance's (which sets the flag).
    ASSERT_EQ(remote.loads.size(), 2u);
    EXPECT_TRUE(screen->dataLoadingInProgress);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screen->notFoundLabel().isHidden());
    screen->reloadContentIfEmpty();  // held back by the flag
    EXPECT_EQ(remote.loads.size(), 2u);

    store().saveItems({item("a", "Alpha"), item("b", "Beta"), item("c", "Gamma")});
    remote.loads[0].onSuccess({});
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screen->dataLoadingInProgress);  // cleared 0.3 s after the refill
    RunLoop::main().advance(seconds(0.3));
    EXPECT_FALSE(screen->dataLoadingInProgress);
    EXPECT_EQ(screen->collectionView().numberOfItems(0), 3);

    // A store with items never loads again.
    screen->reloadContentIfEmpty();
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(remote.loads.size(), 2u);
}

TEST_F(CatalogScreen, LoadWithoutAnswerCountsAsFailedAfterTwentySecondsAndLateSuccessStillRefreshes) {
    show();
    ASSERT_EQ(remote.loads.size(), 2u);
    RunLoop::main().advance(seconds(19.9));
    EXPECT_TRUE(screen->dataLoadingInProgress);
    screen->reloadContentIfEmpty();
    EXPECT_EQ(remote.loads.size(), 2u);

    RunLoop::main().advance(seconds(0.1));
    EXPECT_FALSE(screen->dataLoadingInProgress);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());  // a failure keeps the spinner
    screen->reloadContentIfEmpty();                         // the next poll tries again
    EXPECT_EQ(remote.loads.size(), 3u);

    // The first load answers long after: its success still fills the grid; its late failure
    // would not have counted twice.
    store().saveItems({item("a", "Alpha")});
    remote.loads[0].onSuccess({});
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
}

TEST_F(CatalogScreen, FailureClearsTheFlagAndKeepsTheSpinner) {
    show();
    remote.loads[1].onFailure();
    settle();
    EXPECT_FALSE(screen->dataLoadingInProgress);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screen->notFoundLabel().isHidden());
    // Its time-out later changes nothing.
    RunLoop::main().advance(seconds(25));
    screen->reloadContentIfEmpty();
    EXPECT_EQ(remote.loads.size(), 3u);
}

TEST_F(CatalogScreen, FilterChoicesAndTheEmptyListLabel) {
    store().saveItems(
        {item("a", "Alpha", true, false), item("b", "Beta", false, true), item("c", "Gamma", true, true)});
    show();
    EXPECT_TRUE(remote.loads.empty());
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));

    const std::vector<std::pair<EnhancementFilterOptions, std::vector<std::string>>> cases = {
        {EnhancementFilterOptions::favourites, {"a", "c"}},
        {EnhancementFilterOptions::lastAdded, {"b", "c"}},
        {EnhancementFilterOptions::all, {"a", "b", "c"}},
    };
    for (const auto& [filter, ids] : cases) {
        screen->setFilterApplied(filter);
        screen->applyFilterAndReload();
        settle();
        EXPECT_EQ(shownIds(), ids);
        EXPECT_EQ(screen->collectionView().numberOfItems(0), static_cast<int>(ids.size()));
        EXPECT_TRUE(screen->notFoundLabel().isHidden());
    }
    store().setFavorite("a", false);
    store().setFavorite("c", false);
    screen->setFilterApplied(EnhancementFilterOptions::favourites);
    screen->applyFilterAndReload();
    settle();
    EXPECT_TRUE(shownIds().empty());
    EXPECT_FALSE(screen->notFoundLabel().isHidden());
}

TEST_F(CatalogScreen, UnchangedStoreIsNotListedAgain) {
    store().saveItems({item("a", "Alpha"), item("b", "Beta")});
    countingStore = std::make_unique<CountingStore>(store());
    show();
    // The first appearance reloads from the store three times, on one listing.
    EXPECT_EQ(countingStore->listings, 1);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));
    screen->applyFilterAndReload();
    EXPECT_EQ(countingStore->listings, 1);

    // Written to (here by another screen), the store is listed again.
    store().setFavorite("b", true);
    screen->setFilterApplied(EnhancementFilterOptions::favourites);
    screen->applyFilterAndReload();
    EXPECT_EQ(countingStore->listings, 2);
    EXPECT_EQ(shownIds(), std::vector<std::string>{"b"});
}

TEST_F(CatalogScreen, HeartOffUnderFavouritesRemovesTheCardAndWritesTheStore) {
    store().saveItems({item("a", "Alpha", true), item("b", "Beta"), item("c", "Gamma", true)});
    show();
    screen->setFilterApplied(EnhancementFilterOptions::favourites);
    screen->applyFilterAndReload();
    settle();
    ASSERT_NE(cellOf("c"), nullptr);
    cellOf("c")->favButtonTapped();
    settle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(screen->collectionView().numberOfItems(0), 1);
    EXPECT_FALSE(store().fetchAllItems()[2].isFavorite.value_or(true));

    // Under "all" a heart on is written and the card stays.
    screen->setFilterApplied(EnhancementFilterOptions::all);
    screen->applyFilterAndReload();
    settle();
    cellOf("b")->favButtonTapped();
    settle();
    EXPECT_TRUE(store().fetchAllItems()[1].isFavorite.value_or(false));
    EXPECT_EQ(shownIds().size(), 3u);
    EXPECT_TRUE(cellOf("b")->modulatedCellMapping_isCellCurrentlySelected);
}

TEST(CatalogScreenSizes, ItemSizesOnBothIdioms) {
    Size phone = Screen::itemSize(390, {16, 16, 96, 16}, 10, false);
    EXPECT_DOUBLE_EQ(phone.width, 169);
    EXPECT_DOUBLE_EQ(phone.height, 253.5);
    Size tablet = Screen::itemSize(1024, {32, 48, 140, 48}, 10, true);
    EXPECT_NEAR(tablet.width, 298.67, 0.005);
    EXPECT_NEAR(tablet.height, 507.73, 0.005);
}

TEST_F(CatalogScreen, SearchFindsShownTitlesInAnyCaseAndOpensThePick) {
    std::vector<MainStruct> items;
    for (int i = 0; i < 9; ++i) items.push_back(item("t" + std::to_string(i), "Track " + std::to_string(i), i < 2));
    items.push_back(item("x", "Other"));
    store().saveItems(items);
    show();
    auto& dropDown = screen->searchContentView();
    auto height = [&] {
        window->layoutIfNeeded();
        return dropDown.frame().height();
    };
    screen->updateSearchResults("TRACK");
    RunLoop::main().advance(seconds(0.5));
    EXPECT_FALSE(dropDown.isHidden());
    EXPECT_EQ(dropDown.filteredResults.size(), 9u);
    EXPECT_EQ(height(), 240);  // five rows' worth
    screen->updateSearchResults("track 1");
    RunLoop::main().advance(seconds(0.5));
    EXPECT_EQ(dropDown.filteredResults.size(), 1u);
    EXPECT_EQ(height(), 48);
    // Only among the shown items.
    screen->setFilterApplied(EnhancementFilterOptions::favourites);
    screen->applyFilterAndReload();
    screen->updateSearchResults("track");
    EXPECT_EQ(dropDown.filteredResults.size(), 2u);
    dropDown.onDismissCompl(dropDown.filteredResults[1]);
    EXPECT_EQ(opened, (std::vector<std::string>{"t1"}));
    EXPECT_FALSE(screen->shouldReset);
    screen->updateSearchResults("");
    RunLoop::main().advance(seconds(0.5));
    EXPECT_TRUE(dropDown.isHidden());
    EXPECT_EQ(height(), 0);
}

TEST_F(CatalogScreen, PrefetchWritesBytesOnlyIntoTheSameItem) {
    store().saveItems({item("a", "Alpha"), item("b", "Beta", false, true), item("c", "Gamma", false, true)});
    Device::setCurrent(Device::phone());
    screen = std::make_shared<Screen>(services());
    screen->loadViewIfNeeded();  // viewDidLoad: the prefetch of the first six
    auto prefetches = remote.take();
    ASSERT_EQ(prefetches.size(), 3u);
    EXPECT_EQ(prefetches[0].path, "/mods/a.png");
    // Position 0 now holds "b".
    screen->setFilterApplied(EnhancementFilterOptions::lastAdded);
    screen->applyFilterAndReload();
    prefetches.resize(1);
    Remote::answer(std::move(prefetches), [](const std::string&) { return pictureBytes(); });
    RunLoop::main().runUntil([&] { return false; }, std::chrono::milliseconds(100));
    auto shown = screen->moppsArrayForDisplaying();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].imageData.has_value());
    EXPECT_TRUE(store().fetchAllItems()[0].imageData.has_value());
    EXPECT_TRUE(screen->imageCache->object("a").has_value());
}

TEST_F(CatalogScreen, FailingPictureHasOneRetryLoopPerItemThatEndsOffScreen) {
    store().saveItems({item("a", "Alpha"), item("b", "Beta")});
    show();
    auto requests = remote.take();
    ASSERT_EQ(requests.size(), 4u);  // the prefetch's two, then the two cards'
    std::vector<Remote::Download> prefetches(requests.begin(), requests.begin() + 2);
    requests.erase(requests.begin(), requests.begin() + 2);
    Remote::answer(std::move(prefetches), [](const std::string&) { return std::nullopt; });
    // Each card asks once, however often it is configured.
    screen->collectionView().reloadData();
    window->layoutIfNeeded();
    screen->collectionView().reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(remote.downloadCount(), 0u);
    EXPECT_EQ(screen->pictureRetryLoops(), 2u);

    Remote::answer(std::move(requests), [](const std::string&) { return std::nullopt; });
    settle();
    EXPECT_TRUE(cellOf("a")->modImage().activityIndicator().isAnimating());
    RunLoop::main().advance(seconds(0.5));
    requests = remote.take();
    EXPECT_EQ(requests.size(), 2u);  // each loop tries again after 0.5 s
    screen->collectionView().reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(remote.downloadCount(), 0u);  // no second loop

    // "a" comes; "b" fails again while the screen leaves: its loop ends.
    Remote::answer(std::move(requests), [](const std::string& path) -> std::optional<Data> {
        if (path == "/mods/a.png") return pictureBytes();
        return std::nullopt;
    });
    settle();
    EXPECT_NE(cellOf("a")->modImage().image(), nullptr);
    EXPECT_FALSE(cellOf("a")->modImage().activityIndicator().isAnimating());
    RunLoop::main().runUntil([&] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(store().fetchAllItems()[0].imageData.has_value());

    window->setRootViewController(std::make_shared<ViewController>());
    RunLoop::main().advance(seconds(0.5));
    EXPECT_EQ(remote.downloadCount(), 0u);
    EXPECT_EQ(screen->pictureRetryLoops(), 0u);
}

TEST_F(CatalogScreen, StoredBytesAreDecodedOffTheMainThreadWhileTheIndicatorRuns) {
    MainStruct stored = item("a", "Alpha");
    stored.imageData = pictureBytes(40, 30);
    store().saveItems({stored});
    // The decoding queue is held up until the card has been looked at.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Screen::pictureDecodingQueue().async([released] { released.wait(); });
    show(false);
    EXPECT_EQ(remote.take().size(), 1u);  // the prefetch ignores stored bytes
    // The card was configured during layout: no picture yet, the indicator runs.
    ASSERT_NE(cellOf("a"), nullptr);
    EXPECT_EQ(cellOf("a")->modImage().image(), nullptr);
    EXPECT_TRUE(cellOf("a")->modImage().activityIndicator().isAnimating());
    release.set_value();
    Screen::pictureDecodingQueue().sync([] {});
    settle();
    ASSERT_NE(cellOf("a")->modImage().image(), nullptr);
    EXPECT_EQ(cellOf("a")->modImage().image()->pixelWidth(), 40);
    EXPECT_FALSE(cellOf("a")->modImage().activityIndicator().isAnimating());
    EXPECT_EQ(remote.downloadCount(), 0u);  // no download for stored bytes
    // The detail screen gets the stored bytes with the item.
    screen->didSelectItemAt(screen->collectionView(), {0, 0});
    EXPECT_EQ(openedWithBytes, std::vector<bool>{true});
}

TEST_F(CatalogScreen, StoredPictureOfACardScrolledAwayBeforeItsTurnIsNotDecoded) {
    std::vector<MainStruct> items;
    for (int i = 0; i < 40; ++i) {
        MainStruct stored = item("i" + std::to_string(i), "Item " + std::to_string(i));
        stored.imageData = pictureBytes();
        items.push_back(stored);
    }
    store().saveItems(items);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Screen::pictureDecodingQueue().async([released] { released.wait(); });
    show(false);
    ASSERT_NE(cellOf("i0"), nullptr);
    // Every card is handed another item before the decoding queue gets to the first ones.
    screen->collectionView().scrollToItem({0, 39}, CollectionViewScrollPosition::bottom, false);
    window->layoutIfNeeded();
    ASSERT_EQ(cellOf("i0"), nullptr);
    ASSERT_NE(cellOf("i39"), nullptr);
    release.set_value();
    Screen::pictureDecodingQueue().sync([] {});
    settle();
    EXPECT_FALSE(screen->imageCache->object("i0").has_value());
    for (Cell* cell : cells()) EXPECT_NE(cell->modImage().image(), nullptr) << cell->modId;
    EXPECT_EQ(remote.take().size(), 6u);  // the prefetch only: no download for stored bytes

    // Back at the top, the first card's picture is decoded after all.
    screen->collectionView().scrollToItem({0, 0}, CollectionViewScrollPosition::top, false);
    window->layoutIfNeeded();
    Screen::pictureDecodingQueue().sync([] {});
    settle();
    ASSERT_NE(cellOf("i0"), nullptr);
    EXPECT_NE(cellOf("i0")->modImage().image(), nullptr);
}

TEST_F(CatalogScreen, ImageCacheIsBoundedByDecodedSizeAndEmptiedOnMemoryPressure) {
    std::vector<MainStruct> items;
    for (int i = 0; i < 40; ++i) {
        MainStruct stored = item("i" + std::to_string(i), "Item " + std::to_string(i));
        stored.imageData = pictureBytes(40, 30);
        items.push_back(stored);
    }
    store().saveItems(items);
    show();
    EXPECT_EQ(screen->imageCache->totalCostLimit(), Screen::kImageCacheCostLimit);
    screen->imageCache->setObject("a", Image::fromData(pictureBytes()), 8 * 6 * 4);
    MemoryPressure::shared().report();
    EXPECT_EQ(screen->imageCache->count(), 0u);

    // The cards show their pictures again; then pictures of cards long gone, used since.
    screen->collectionView().reloadData();
    window->layoutIfNeeded();
    Screen::pictureDecodingQueue().sync([] {});
    settle();
    std::size_t shownCost = 0;
    for (Cell* cell : cells()) {
        ASSERT_NE(cell->modImage().image(), nullptr) << cell->modId;
        shownCost += 40 * 30 * 4;
    }
    ASSERT_GT(shownCost, 0u);
    const std::size_t megabyte = std::size_t{1} << 20;
    for (int i = 0; i < 40; ++i) screen->imageCache->setObject("p" + std::to_string(i), nullptr, megabyte);

    // Gone from the window (another tab shown), the screen keeps what its cards show, no more.
    window->setRootViewController(std::make_shared<ViewController>());
    window->layoutIfNeeded();
    EXPECT_EQ(screen->imageCache->totalCostLimit(), shownCost);
    EXPECT_EQ(screen->imageCache->totalCost(), shownCost);
    EXPECT_FALSE(screen->imageCache->object("p39"));
    for (Cell* cell : cells()) EXPECT_TRUE(screen->imageCache->object(cell->modId)) << cell->modId;
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->imageCache->totalCostLimit(), Screen::kImageCacheCostLimit);
}

}  // namespace
