#pragma once
// The catalog screen of one category (mods, cars, tracks or maps): a grid of cards showing what
// the category's store holds, loaded from the content document only while the store is empty.
// The top bar's search lists the shown items whose titles contain the typed text; the filter
// popover narrows the grid to favourites or the last added; a heart on a card writes the
// favourite flag to the store; a card or a search result opens the item's detail screen.
//
// Threads. The main thread does the view work and the store reads of appearance and loading.
// accessQueue (serial) is the one place where moppsArrayForDisplaying changes: the main thread
// enters it synchronously (rebuilds, heart taps, and its own reads of the list), picture
// completions asynchronously; work on it never waits for the main thread. Pictures are decoded
// off the main thread (on the download's thread, or on a decoding queue for stored bytes); a
// card shows its spinner until its picture is ready.
//
// Loading. A load starts from viewDidLoad, an appearance or a connectivity poll, only while
// the store is empty; an appearance's load sets dataLoadingInProgress, which holds back further
// starts. A load that has not called back within kLoadTimeout counts as failed (the flag is
// cleared, so the next appearance or poll tries again); if it succeeds later, the grid is
// still refreshed.
//
// Pictures: from imageCache (decoded pictures by item id, bounded by their decoded size, least
// recently used first out, emptied on memory pressure), else from the stored bytes (read from
// the store one item at a time, off the main thread: the shown list leaves them out), else
// downloaded. A download that fails is tried again every 0.5 s, one loop per item id, for as
// long as a card on screen shows that item.
//
// Make it with std::make_shared. Main thread only, except where said.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/catalog/CollectionScreenTopBar.h"
#include "app/catalog/CollectionViewControllerableViewImplementProtocol.h"
#include "app/catalog/DetailContentScreenViewCallbackerDelegate.h"
#include "app/catalog/EnhancementFilterOptions.h"
#include "app/catalog/FilteredSearchableDropingDownInterface.h"
#include "app/catalog/PopoverFilterFramedViewHandlerIMP.h"
#include "app/catalog/ReusableCollectionCellForBasicMainStructes.h"
#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/ItemStoreService.h"
#include "app/data/MainStruct.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MemoryCache.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

// Decoded preview pictures by item id; the cost of an entry is its decoded size in bytes.
using PreviewImageCache = platform::MemoryCache<std::string, platform::ImagePtr>;

class ModulatedCollectionMappingScreen : public platform::ViewController,
                                         public CollectionViewControllerableViewImplementProtocol,
                                         public DetailContentScreenViewCallbackerDelegate,
                                         public NetworkStatusMonitorerServiceDownloadDelegate,
                                         public platform::CollectionViewDataSource,
                                         public platform::CollectionViewDelegateFlowLayout,
                                         public platform::TextFieldDelegate {
public:
    using BytesCompletion = std::function<void(std::optional<platform::Data>)>;
    using FavoriteCallback = std::function<void(bool)>;

    // What the screen reaches outside itself. The defaults are the app's shared services.
    struct Services {
        // Part of the content loading service: download, merge, then the whole store; the
        // closures run on the main queue, or never when there is no Dropbox client yet.
        std::function<void(EnhancementDetailScreenTypeEnum, std::function<void(std::vector<MainStruct>)>,
                           std::function<void()>)>
            fetchContent;
        // Preview bytes of a Dropbox path; completes off the main thread, with nothing on failure.
        std::function<void(const std::string& path, BytesCompletion)> downloadPreviewImage;
        // The store of a category.
        std::function<const ItemStoreService&(EnhancementDetailScreenTypeEnum)> store;
        // The connectivity monitor whose delegate the screen becomes on each appearance (may
        // return null: no monitor).
        std::function<NetworkStatusMonitoringServiceImplementation*()> connectivityMonitor;
        // The item's detail screen, told to call back after a favourite change.
        std::function<std::shared_ptr<platform::ViewController>(EnhancementDetailScreenTypeEnum, const MainStruct&,
                                                                FavoriteCallback)>
            makeDetailScreen;

        static Services shared();
    };

    static constexpr const char* kAccessQueueLabel =
        "com.vevereved.newbrelvik.ModulatedCollectionMappingScreen.accessQueue";
    // About 100 MB of decoded pictures while the screen is shown; once it is gone (another tab),
    // it keeps the pictures its cards show and no more (at most about 24 MB).
    static constexpr std::size_t kImageCacheCostLimit = std::size_t{100} << 20;
    static constexpr std::size_t kHiddenImageCacheCostLimit = std::size_t{24} << 20;
    static constexpr double kLoadTimeout = 20.0;       // seconds
    static constexpr double kPictureRetryDelay = 0.5;  // seconds
    static constexpr std::size_t kPrefetchCount = 6;

    ModulatedCollectionMappingScreen();
    explicit ModulatedCollectionMappingScreen(Services services);
    ~ModulatedCollectionMappingScreen() override;

    // Set before the view loads.
    EnhancementDetailScreenTypeEnum screenType = EnhancementDetailScreenTypeEnum::mops;

    // State (main thread, except the list, which lives on accessQueue).
    std::vector<MainStruct> mopssCollectiForSaveChanging;
    const std::shared_ptr<PreviewImageCache> imageCache;
    bool dataLoadingInProgress = false;
    bool shouldReset = true;
    std::shared_ptr<PopoverFilterFramedViewHandlerIMP> popoverViewHandlerInstance;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;

    // Views, made on first use.
    FilteredSearchableDropingDownInterface& searchContentView();
    platform::CollectionView& collectionView();
    platform::Label& notFoundLabel();

    // A copy of the shown list, read on accessQueue (any thread but accessQueue's own jobs).
    std::vector<MainStruct> moppsArrayForDisplaying() const;
    platform::DispatchQueue& accessQueue() { return *accessQueue_; }

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Grid.
    int numberOfItemsInSection(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::CollectionView& view,
                                                                const platform::IndexPath& indexPath) override;
    void didSelectItemAt(platform::CollectionView&, const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItemAt(platform::CollectionView& view,
                                                platform::CollectionViewFlowLayout& layout,
                                                const platform::IndexPath&) override;
    // The item size for a grid `width` wide with these section insets and inter-item spacing.
    static platform::Size itemSize(double width, const platform::EdgeInsets& inset, double interitemSpacing, bool pad);

    // Search field.
    bool shouldChangeCharactersIn(platform::TextField& field, platform::TextRange range,
                                  const std::string& replacement) override;

    // DetailContentScreenViewCallbackerDelegate: a heart tap (runs on accessQueue, synchronously).
    void favoriteStatusChanged(const std::string& modId, bool isFavorite) override;
    // NetworkStatusMonitorerServiceDownloadDelegate.
    void reloadContentIfEmpty() override;

    // CollectionViewControllerableViewImplementProtocol (the filter popover handler).
    platform::View* rootView() override { return view(); }
    platform::Rect collectionViewFrame() override;
    EnhancementFilterOptions filterApplied() const override { return filterApplied_; }
    void setFilterApplied(EnhancementFilterOptions filter) override { filterApplied_ = filter; }
    void applyFilterAndReload() override;
    CollectionScreenTopBar* tobBarScreenView() override;

    // The screen's own operations.
    void startInitialLoad();
    void reloadFromStore();
    void updateNotFoundLabel();  // any thread
    void handleLoadSuccess();
    void handleLoadFailure();
    std::string previewImagePath(const MainStruct& item) const;
    void prefetchPreviewImages();
    void openDetail(const MainStruct& item);
    void updateSearchResults(const std::string& text);
    void setSearchResultsHeight(double height);
    void hideSearch();

    // Where stored preview bytes are decoded, off the main thread; shared by every catalog screen.
    static platform::DispatchQueue& pictureDecodingQueue();
    // Item ids whose picture download loop runs (for tests).
    std::size_t pictureRetryLoops() const { return pictureLoads_.size(); }

private:
    const ItemStoreService& store() const { return services_.store(screenType); }
    // The stored list as the grid needs it: every item without its preview bytes, which are read
    // one item at a time when a card or the detail screen needs them (a store full of pictures
    // would otherwise be read whole at every appearance and filter change, and kept in memory).
    // A store unchanged since the last listing is not read again: a first appearance asks three
    // times in a row. The reference stays valid until the next call. Main thread, or accessQueue
    // entered synchronously from it.
    const std::vector<MainStruct>& fetchStoredItems();
    bool storeHasItems() const { return store().hasItems(); }
    // fetchContent with its time-out.
    void startLoad();
    void loadCalledBack(std::uint64_t load, bool succeeded);
    void loadTimedOut(std::uint64_t load);
    std::weak_ptr<ModulatedCollectionMappingScreen> weakSelf();
    void layoutScreen();
    // On accessQueue: the first position of `id` in the list.
    std::optional<std::size_t> positionOf(const std::string& id) const;
    // On accessQueue.
    void updateFavoriteStatus(const std::string& id, bool isFavorite);

    // Pictures.
    void configurePicture(ReusableCollectionCellForBasicMainStructes& cell, const MainStruct& item);
    void decodeStoredPicture(const MainStruct& item);
    void startPictureLoad(const MainStruct& item);
    void requestPicture(const MainStruct& item);
    void finishPictureLoad(const MainStruct& item, std::optional<platform::Data> bytes, platform::ImagePtr image);
    // Shows `image` in every card on screen that shows `id`; whether there was one.
    bool showPictureInVisibleCells(const std::string& id, const platform::ImagePtr& image);
    bool isShownOnScreen(const std::string& id);
    // A card stopped showing `id`: a decode of its stored bytes waiting for no other card is dropped.
    void pictureLeftCard(const std::string& id);
    // On accessQueue: the item's element gets the bytes (when it is still in the list). Only for
    // bytes the store did not take: the list otherwise leaves them in the store.
    void storeBytesInList(const std::string& id, std::optional<std::size_t> position, const platform::Data& bytes);

    Services services_;
    std::weak_ptr<ModulatedCollectionMappingScreen> weakSelf_;
    EnhancementFilterOptions filterApplied_ = EnhancementFilterOptions::all;

    std::shared_ptr<CollectionScreenTopBar> tobBarScreenView_;
    std::shared_ptr<FilteredSearchableDropingDownInterface> searchContentView_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::Label> notFoundLabel_;

    // Loads that have neither called back nor timed out.
    std::unordered_set<std::uint64_t> pendingLoads_;
    std::uint64_t nextLoad_ = 1;
    // Item ids whose download loop runs, and those whose stored bytes wait to be read and decoded
    // (each with the flag that a card still shows the item: cleared when the last card that
    // showed it is handed another item, so that a quick scroll does not leave a queue of pictures
    // nobody will see).
    std::unordered_set<std::string> pictureLoads_;
    std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> storedPictureDecodes_;
    // The last listing of a store and the store's change stamp taken before it was read.
    std::vector<MainStruct> storedListing_;
    const ItemStoreService* storedListingStore_ = nullptr;
    std::uint64_t storedListingStamp_ = 0;

    // Only ever touched on accessQueue.
    std::vector<MainStruct> moppsArrayForDisplaying_;
    // Declared last, so destroyed first: it runs the work already queued (which uses the list)
    // before the rest of the screen goes.
    std::unique_ptr<platform::DispatchQueue> accessQueue_;
};

}  // namespace velmora
