/*
 * Runs the catalog grid for one category. It loads items from the category's store, fetching
 * remote content when the store is empty, filters them into a displayed list, and drives the
 * cards, title search, favourites and preview pictures. That list, moppsArrayForDisplaying_,
 * belongs to accessQueue_: the main thread reaches it through sync calls and background work
 * through async ones. Pictures come from a cost-limited cache, else from stored bytes decoded on a
 * shared queue, else from downloads retried while a card shows the item. Callbacks hold the screen
 * weakly, so weakSelf() must run first, as viewDidLoad does.
 */
#include "app/catalog/ModulatedCollectionMappingScreen.h"

#include <algorithm>

#include "app/catalog/CatalogSearch.h"
#include "app/catalog/ReusableDataCells_.h"
#include "app/remote/ApiManagerSender.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/kit/Responder.h"
#include "platform/ui/kit/Utf16.h"

using namespace platform;

namespace velmora {

namespace {

using Cell = ReusableCollectionCellForBasicMainStructes;

bool isPad() { return Device::current().isPad(); }

// Work on the screen's accessQueue holds the screen weakly: it runs only while the screen is
// alive, and lets go of it on the main thread, so that the screen (with its queue) never ends on
// its own queue.
template <class Work>
void whileAlive(const std::weak_ptr<ModulatedCollectionMappingScreen>& weak, Work&& work) {
    auto screen = weak.lock();
    if (!screen) return;
    work(*screen);
    RunLoop::main().post([screen = std::move(screen)]() mutable { screen.reset(); });
}

// The decoded size at four bytes a pixel; for example, a 300 × 500 picture costs 600,000 against
// the cache limit.
std::size_t decodedCost(const ImagePtr& image) {
    return static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4;
}

// Under favourites, an unknown favourite state counts as not favourite. lastAdded relies on the
// item's own flag.
bool passes(const MainStruct& item, EnhancementFilterOptions filter) {
    switch (filter) {
    case EnhancementFilterOptions::all: return true;
    case EnhancementFilterOptions::favourites: return item.isFavorite.value_or(false);
    case EnhancementFilterOptions::lastAdded: return item.isLastAdded;
    }
    // Reached only for a value outside the enum's three named ones.
    return true;
}

// The grid has one section, so every path is section 0 with the list position as its item.
IndexPath itemAt(std::size_t position) { return IndexPath{0, static_cast<int>(position)}; }

}  // namespace

DispatchQueue& ModulatedCollectionMappingScreen::pictureDecodingQueue() {
    // Kept for the process: decoding work may still be queued when a screen goes.
    static DispatchQueue* queue = new DispatchQueue("velmora.catalog.pictureDecoding");
    return *queue;
}

// Wires up the default services: the remote API for content, the shared file controller for
// preview downloads, the item store for each category and the shared connectivity monitor. The
// content failure drops its Error and becomes a plain call. makeCatalogScreen takes these and then
// replaces the detail-screen maker.
ModulatedCollectionMappingScreen::Services ModulatedCollectionMappingScreen::Services::shared() {
    Services services;
    services.fetchContent = [](EnhancementDetailScreenTypeEnum category,
                               std::function<void(std::vector<MainStruct>)> onSuccess,
                               std::function<void()> onFailure) {
        ApiManagerSender().fetchContent(category, std::move(onSuccess),
                                        [onFailure = std::move(onFailure)](const Error&) { onFailure(); });
    };
    services.downloadPreviewImage = [](const std::string& path, BytesCompletion completion) {
        DropBoxFileManagementController::shared().downloadPreviewImage(path, std::move(completion));
    };
    services.store = [](EnhancementDetailScreenTypeEnum category) -> const ItemStoreService& {
        return itemStoreService(category);
    };
    services.connectivityMonitor = [] { return &NetworkStatusMonitoringServiceImplementation::shared(); };
    return services;
}

ModulatedCollectionMappingScreen::ModulatedCollectionMappingScreen()
    : ModulatedCollectionMappingScreen(Services::shared()) {}

// The cache starts at the full limit, the same one viewWillAppear restores. The access queue is
// owned by the screen through a unique_ptr.
ModulatedCollectionMappingScreen::ModulatedCollectionMappingScreen(Services services)
    : imageCache(std::make_shared<PreviewImageCache>(0, kImageCacheCostLimit, EvictionOnMemoryPressure::yes)),
      services_(std::move(services)),
      accessQueue_(std::make_unique<DispatchQueue>(kAccessQueueLabel)) {}

ModulatedCollectionMappingScreen::~ModulatedCollectionMappingScreen() = default;

std::weak_ptr<ModulatedCollectionMappingScreen> ModulatedCollectionMappingScreen::weakSelf() {
    // shared_from_this needs the screen to be owned by a shared_ptr already, so this must not run
    // in the constructor. The weak pointer is cached and made again only once it has expired.
    if (weakSelf_.expired()) weakSelf_ = std::static_pointer_cast<ModulatedCollectionMappingScreen>(shared_from_this());
    return weakSelf_;
}

// ---- Views made on first use

CollectionScreenTopBar* ModulatedCollectionMappingScreen::tobBarScreenView() {
    // Made on first use. The screen becomes the search field's delegate, held weakly, and Cancel
    // is routed to hideSearch.
    if (!tobBarScreenView_) {
        auto weak = weakSelf();
        tobBarScreenView_ = View::make<CollectionScreenTopBar>();
        tobBarScreenView_->searchBarView().textField().setDelegate(std::weak_ptr<TextFieldDelegate>(weak.lock()));
        tobBarScreenView_->onCancleButtonTapped = [weak] {
            if (auto screen = weak.lock()) screen->hideSearch();
        };
        tobBarScreenView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return tobBarScreenView_.get();
}

FilteredSearchableDropingDownInterface& ModulatedCollectionMappingScreen::searchContentView() {
    // The drop-down starts hidden; updateSearchResults shows it only when there are matches.
    if (!searchContentView_) {
        searchContentView_ = FilteredSearchableDropingDownInterface::make();
        searchContentView_->setHidden(true);
        searchContentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return *searchContentView_;
}

CollectionView& ModulatedCollectionMappingScreen::collectionView() {
    if (!collectionView_) {
        auto self = weakSelf().lock();
        collectionView_ = View::make<CollectionView>();
        collectionView_->setAccessibilityIdentifier("catalog.grid");
        collectionView_->collectionViewLayout().setSectionInset(isPad() ? EdgeInsets{32, 48, 140, 48}
                                                                        : EdgeInsets{16, 16, 96, 16});
        collectionView_->setBackgroundColor(Color::clear());
        collectionView_->setShowsVerticalScrollIndicator(false);
        collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The data source and the delegate are the screen, passed weakly; the screen owns the
        // grid.
        collectionView_->setDataSource(std::weak_ptr<CollectionViewDataSource>(self));
        collectionView_->setDelegate(std::weak_ptr<CollectionViewDelegateFlowLayout>(self));
        registerReusableCell<Cell>(*collectionView_);
    }
    return *collectionView_;
}

Label& ModulatedCollectionMappingScreen::notFoundLabel() {
    if (!notFoundLabel_) {
        notFoundLabel_ = View::make<Label>();
        notFoundLabel_->setAccessibilityIdentifier("catalog.notFound");
        notFoundLabel_->setText(localizedString("NoRes"));
        notFoundLabel_->setTextColor(primaryText());
        notFoundLabel_->setTextAlignment(TextAlignment::center);
        notFoundLabel_->setFont(AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle::regular16));
        notFoundLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return *notFoundLabel_;
}

// Returns a copy taken under accessQueue, so the caller can walk through it while the queue's list
// changes.
std::vector<MainStruct> ModulatedCollectionMappingScreen::moppsArrayForDisplaying() const {
    std::vector<MainStruct> copy;
    accessQueue_->sync([&] { copy = moppsArrayForDisplaying_; });
    return copy;
}

// ---- Life cycle

void ModulatedCollectionMappingScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    // Caches the weak self-reference before any code below hands it to callbacks or views.
    weakSelf();
    startInitialLoad();

    // The popover handler reaches the screen only through a weak delegate. The top bar shares the
    // same handler, so the filter button and the screen act on one popover.
    popoverViewHandlerInstance = std::make_shared<PopoverFilterFramedViewHandlerIMP>();
    popoverViewHandlerInstance->iPad = isPad();
    popoverViewHandlerInstance->collectionViewControllerDelegate =
        std::weak_ptr<CollectionViewControllerableViewImplementProtocol>(weakSelf().lock());
    tobBarScreenView()->popoverHandler = popoverViewHandlerInstance;

    notFoundLabel().setHidden(true);
    // The stored items are loaded into the grid before layoutScreen adds the grid to the root
    // view.
    reloadFromStore();
    layoutScreen();
    notFoundLabel().setHidden(true);
    // Warms the cache with the first items' pictures. The title text comes from the category's
    // localisation key.
    prefetchPreviewImages();
    tobBarScreenView()->titleOfCollectionLabel().setText(localizedString(categoryTitleKey(screenType)));
}

void ModulatedCollectionMappingScreen::startInitialLoad() {
    View& root = *view();
    activityIndicator = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::large);
    activityIndicator->setAccessibilityIdentifier("catalog.loading");
    root.addSubview(activityIndicator);
    centerIn(*activityIndicator, root);
    // When the store has items or a load is flagged as running, a refresh from the store is all
    // that is needed, and the spinner is not started.
    if (storeHasItems() || dataLoadingInProgress) {
        reloadFromStore();
        return;
    }
    activityIndicator->startAnimating();
    notFoundLabel().setHidden(true);
    // Not flagged: the appearance that follows starts a second load of its own.
    startLoad();
}

void ModulatedCollectionMappingScreen::layoutScreen() {
    View& root = *view();
    applyScreenBackground(root);
    CollectionScreenTopBar& bar = *tobBarScreenView();
    collectionView();
    notFoundLabel();
    searchContentView();
    root.addSubview(tobBarScreenView_);
    root.addSubview(collectionView_);
    root.addSubview(notFoundLabel_);
    root.addSubview(searchContentView_);
    notFoundLabel().setHidden(true);
    const bool pad = isPad();
    LayoutConstraint::activate({
        bar.topAnchor().constraintEqualTo(root.topAnchor()),
        bar.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        bar.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        bar.heightAnchor().constraintEqualToConstant(pad ? 112 : 100),
        searchContentView_->leadingAnchor().constraintEqualTo(bar.searchBarView().textField().leadingAnchor()),
        searchContentView_->topAnchor().constraintEqualTo(bar.bottomAnchor(), 12),
        searchContentView_->widthAnchor().constraintEqualToConstant(pad ? 560 : 283),
        collectionView_->topAnchor().constraintEqualTo(bar.bottomAnchor()),
        collectionView_->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        collectionView_->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        collectionView_->bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        notFoundLabel_->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        notFoundLabel_->centerYAnchor().constraintEqualTo(root.centerYAnchor(), -100),
    });
}

void ModulatedCollectionMappingScreen::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Restores the full cache limit that viewDidDisappear lowered while the screen was hidden.
    imageCache->setTotalCostLimit(kImageCacheCostLimit);
    notFoundLabel().setHidden(true);
    if (shouldReset) applyFilterAndReload();
    // The spinner runs only when the store is empty and a load starts here. dataLoadingInProgress
    // stops this method and reloadContentIfEmpty from starting loads that overlap.
    if (storeHasItems() || dataLoadingInProgress) {
        activityIndicator->stopAnimating();
    } else {
        dataLoadingInProgress = true;
        activityIndicator->startAnimating();
        notFoundLabel().setHidden(true);
        startLoad();
    }
    // Empty text matches nothing, so this call hides the drop-down and sets its height to 0.
    updateSearchResults("");
    // When the connectivityMonitor service is unset, or it returns null, no delegate is
    // registered.
    if (auto* monitor = services_.connectivityMonitor ? services_.connectivityMonitor() : nullptr)
        monitor->setDelegate(std::weak_ptr<NetworkStatusMonitorerServiceDownloadDelegate>(weakSelf().lock()));
    // Rebuilds the displayed list from the store with the current filter.
    applyFilterAndReload();
}

void ModulatedCollectionMappingScreen::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Closes the filter popover and leaves search mode, so the screen comes back in title mode.
    if (popoverViewHandlerInstance) popoverViewHandlerInstance->hidePopover();
    tobBarScreenView()->showTitleMode();
}

void ModulatedCollectionMappingScreen::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Four catalog screens live as long as the app: only the one shown keeps a full cache. A
    // hidden one keeps the pictures its cards show, to show them again at once, and lets the
    // others go (they are decoded again from the stored bytes when needed).
    std::size_t shown = 0;
    if (collectionView_) {
        for (const auto& visible : collectionView_->visibleCells()) {
            auto* cell = dynamic_cast<Cell*>(visible.get());
            if (!cell) continue;
            // Looked up, the picture becomes one of the most recently used: it stays.
            if (auto image = imageCache->object(cell->modId); image && *image) shown += decodedCost(*image);
        }
    }
    // The limit is at least 1, even when no card shows a cached picture, and at most
    // kHiddenImageCacheCostLimit. For example, two visible 300 × 500 pictures give 1,200,000 if
    // that is under the cap.
    imageCache->setTotalCostLimit(std::clamp<std::size_t>(shown, 1, kHiddenImageCacheCostLimit));
}

// ---- Loading

void ModulatedCollectionMappingScreen::startLoad() {
    // Each load gets a new number. The number stays in pendingLoads_ until the load's callback or
    // its timeout removes it, whichever comes first.
    const std::uint64_t load = nextLoad_++;
    pendingLoads_.insert(load);
    auto weak = weakSelf();
    services_.fetchContent(
        screenType,
        [weak, load](std::vector<MainStruct>) {
            if (auto screen = weak.lock()) screen->loadCalledBack(load, true);
        },
        [weak, load] {
            if (auto screen = weak.lock()) screen->loadCalledBack(load, false);
        });
    // The timeout is posted even if the fetch calls back first. In that case it finds the number
    // gone and does nothing.
    RunLoop::main().postAfter(seconds(kLoadTimeout), [weak, load] {
        if (auto screen = weak.lock()) screen->loadTimedOut(load);
    });
}

void ModulatedCollectionMappingScreen::loadCalledBack(std::uint64_t load, bool succeeded) {
    // A load that timed out was counted as failed already; its late success still refreshes.
    const bool timedOut = pendingLoads_.erase(load) == 0;
    if (succeeded) {
        handleLoadSuccess();
    } else if (!timedOut) {
        handleLoadFailure();
    }
}

void ModulatedCollectionMappingScreen::loadTimedOut(std::uint64_t load) {
    if (pendingLoads_.erase(load) == 0) return;
    log("Content load of " + std::string(categoryName(screenType)) + " did not call back within 20 s");
    handleLoadFailure();
}

void ModulatedCollectionMappingScreen::handleLoadSuccess() {
    reloadFromStore();
    activityIndicator->stopAnimating();
    auto weak = weakSelf();
    // The grid is reloaded once more 0.3 s later, without animation. Only then is
    // dataLoadingInProgress cleared, so no new load starts in between.
    RunLoop::main().postAfter(seconds(0.3), [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        View::performWithoutAnimation([&] { screen->collectionView().reloadData(); });
        screen->dataLoadingInProgress = false;
    });
}

void ModulatedCollectionMappingScreen::handleLoadFailure() {
    log("Error: Unable to download or decode JSON");
    // Only the flag is cleared, so the next appearance or a call to reloadContentIfEmpty may start
    // a new load.
    dataLoadingInProgress = false;
}

void ModulatedCollectionMappingScreen::reloadContentIfEmpty() {
    if (storeHasItems() || dataLoadingInProgress) return;
    activityIndicator->startAnimating();
    startLoad();
}

// The listing is read again only when the store object or its change stamp differs from the last
// read. Otherwise the cached vector is returned without going to the store.
const std::vector<MainStruct>& ModulatedCollectionMappingScreen::fetchStoredItems() {
    const ItemStoreService& itemStore = store();
    const std::uint64_t stamp = itemStore.changeStamp();
    if (storedListingStore_ != &itemStore || storedListingStamp_ != stamp) {
        // Items come without their image bytes, which is why pictures are later read from the
        // store one by one.
        storedListing_ = itemStore.fetchAllItemsWithoutImageData();
        storedListingStore_ = &itemStore;
        storedListingStamp_ = stamp;
    }
    return storedListing_;
}

// The lists are assigned to, not replaced, so that they keep their storage: a list of 10,000
// items is a few megabytes, and fresh memory for it at every reload costs more than the copy.
void ModulatedCollectionMappingScreen::reloadFromStore() {
    mopssCollectiForSaveChanging = fetchStoredItems();
    // The unfiltered listing is shown; the filter is applied only by applyFilterAndReload.
    accessQueue_->sync([&] { moppsArrayForDisplaying_ = mopssCollectiForSaveChanging; });
    updateNotFoundLabel();
    View::performWithoutAnimation([&] { collectionView().reloadData(); });
}

void ModulatedCollectionMappingScreen::applyFilterAndReload() {
    // The filter is read on the main thread, before the work enters the queue.
    const EnhancementFilterOptions filter = filterApplied_;
    accessQueue_->sync([&] {
        moppsArrayForDisplaying_.clear();
        for (const MainStruct& item : fetchStoredItems())
            if (passes(item, filter)) moppsArrayForDisplaying_.push_back(item);
    });
    updateNotFoundLabel();
    collectionView().reloadData();
}

void ModulatedCollectionMappingScreen::updateNotFoundLabel() {
    // Uses weakSelf_ as cached rather than calling weakSelf(), because some callers run on
    // accessQueue and weakSelf() may write the field. The check itself is posted to the main
    // thread.
    auto weak = weakSelf_;
    RunLoop::main().post([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // While the spinner runs, an empty list means loading rather than no results, so the label
        // stays hidden.
        if (screen->activityIndicator && screen->activityIndicator->isAnimating()) {
            screen->notFoundLabel().setHidden(true);
            return;
        }
        bool empty = true;
        // Once the spinner has stopped, the label shows exactly when the displayed list is empty.
        screen->accessQueue_->sync([&] { empty = screen->moppsArrayForDisplaying_.empty(); });
        screen->notFoundLabel().setHidden(!empty);
    });
}

// ---- Grid

int ModulatedCollectionMappingScreen::numberOfItemsInSection(CollectionView&, int) {
    int count = 0;
    accessQueue_->sync([&] { count = static_cast<int>(moppsArrayForDisplaying_.size()); });
    return count;
}

Size ModulatedCollectionMappingScreen::itemSize(double width, const EdgeInsets& inset, double interitemSpacing,
                                                bool pad) {
    // On tablet the gaps between the three columns add up to a fixed 32; on phone they are two
    // interitem spacings. Example on phone: width 390, insets 16 + 16 and spacing 10 give (390 −
    // 52) / 2 = 169 wide and 253.5 high. On a tablet 1024 wide with insets 48 + 48: (1024 − 128) /
    // 3 ≈ 298.7 wide and 507.7 high.
    const double gaps = pad ? 32 : interitemSpacing * 2;
    const double itemWidth = (width - (gaps + inset.left + inset.right)) / (pad ? 3 : 2);
    return Size{itemWidth, itemWidth * (pad ? 1.7 : 1.5)};
}

std::optional<Size> ModulatedCollectionMappingScreen::sizeForItemAt(CollectionView& view,
                                                                    CollectionViewFlowLayout& layout,
                                                                    const IndexPath&) {
    return itemSize(view.frame().width(), layout.sectionInset(), layout.minimumInteritemSpacing(), isPad());
}

std::shared_ptr<CollectionViewCell> ModulatedCollectionMappingScreen::cellForItemAt(CollectionView& view,
                                                                                    const IndexPath& indexPath) {
    auto cell = dequeueReusableCell<Cell>(view, indexPath);
    // The id the reused cell showed before. If the cell now shows another item, the pending decode
    // for the old id can be released when no other card shows it.
    const std::string shownBefore = cell->modId;
    const auto row = static_cast<std::size_t>(indexPath.item);
    std::optional<MainStruct> found;
    accessQueue_->sync([&] {
        if (row < moppsArrayForDisplaying_.size()) found = moppsArrayForDisplaying_[row];
    });
    // A row past the current list, after the list shrank, returns the dequeued cell as it is.
    if (!found) return cell;
    const MainStruct& item = *found;
    const std::string id = item.id.str();
    cell->modName().setText(item.title.str());
    cell->modId = id;
    // The heart state, the accessibility ids and the picture all come from the copy read under the
    // queue.
    cell->modulatedCellMapping_isCellCurrentlySelected = item.isFavorite.value_or(false);
    cell->updateFavoriteButton();
    cell->setAccessibilityIdentifier("catalog.card." + id);
    cell->favButtonView().setAccessibilityIdentifier("catalog.heart." + id);
    cell->modImage().activityIndicator().setAccessibilityIdentifier("catalog.pictureLoading." + id);
    configurePicture(*cell, item);
    if (!shownBefore.empty() && shownBefore != id) pictureLeftCard(shownBefore);

    auto weak = weakSelf();
    // The heart callback updates the displayed list's copy at the position captured here, if that
    // position is still within the list, and then refreshes the not-found label.
    cell->modulatedSelectionMapping_onStateChange = [weak, row](bool isFavorite) {
        auto screen = weak.lock();
        if (!screen) return;
        bool changed = false;
        screen->accessQueue_->sync([&] {
            if (row < screen->moppsArrayForDisplaying_.size()) {
                screen->moppsArrayForDisplaying_[row].isFavorite = isFavorite;
                changed = true;
            }
        });
        if (changed) screen->updateNotFoundLabel();
    };
    // The card also tells the screen through favoriteStatusChanged, which writes the store.
    cell->delegate = std::weak_ptr<DetailContentScreenViewCallbackerDelegate>(weak.lock());
    return cell;
}

void ModulatedCollectionMappingScreen::didSelectItemAt(CollectionView&, const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.item);
    std::optional<MainStruct> item;
    accessQueue_->sync([&] {
        if (row < moppsArrayForDisplaying_.size()) item = moppsArrayForDisplaying_[row];
    });
    if (item) openDetail(*item);
}

Rect ModulatedCollectionMappingScreen::collectionViewFrame() { return collectionView().frame(); }

void ModulatedCollectionMappingScreen::openDetail(const MainStruct& shownItem) {
    // The detail screen shows the stored preview bytes, which the shown list leaves in the store.
    MainStruct item = shownItem;
    if (!item.imageData) item.imageData = store().imageData(item.id.str());
    auto weak = weakSelf();
    // Whatever the detail screen reports, the grid is rebuilt with the filter, since a changed
    // favourite can add or remove a card under the favourites filter.
    FavoriteCallback onFavoriteStatusChangeCallback = [weak](bool) {
        if (auto screen = weak.lock()) screen->applyFilterAndReload();
    };
    std::shared_ptr<ViewController> detail;
    if (services_.makeDetailScreen)
        detail = services_.makeDetailScreen(screenType, item, std::move(onFavoriteStatusChangeCallback));
    // When no maker is set, or the maker returns null, nothing is presented and the miss is
    // logged.
    if (!detail) {
        log("No detail screen to open for " + item.id.str());
        return;
    }
    detail->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    // With shouldReset false, the next viewWillAppear skips its conditional reload at the start.
    shouldReset = false;
    present(detail, true);
}

// ---- Favourites

void ModulatedCollectionMappingScreen::favoriteStatusChanged(const std::string& modId, bool isFavorite) {
    // Synchronous, so the list and the store are updated before this call returns.
    accessQueue_->sync([&] { updateFavoriteStatus(modId, isFavorite); });
}

// A linear search for the first item with that id. The caller must be running on accessQueue,
// because the list is read directly.
std::optional<std::size_t> ModulatedCollectionMappingScreen::positionOf(const std::string& id) const {
    auto it = std::find_if(moppsArrayForDisplaying_.begin(), moppsArrayForDisplaying_.end(),
                           [&](const MainStruct& item) { return item.id == id; });
    if (it == moppsArrayForDisplaying_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - moppsArrayForDisplaying_.begin());
}

void ModulatedCollectionMappingScreen::updateFavoriteStatus(const std::string& id, bool isFavorite) {
    // On accessQueue, entered synchronously by the main thread (which waits meanwhile, so the
    // filter may be read here).
    const auto position = positionOf(id);
    // An id that is not in the displayed list changes neither the store nor the list.
    if (!position) return;
    store().setFavorite(id, isFavorite);
    moppsArrayForDisplaying_[*position].isFavorite = isFavorite;
    // updateNotFoundLabel only posts to the main thread, so calling it here does not enter
    // accessQueue again while this sync call is running on it.
    updateNotFoundLabel();
    // Unfavouriting under the favourites filter removes the card; any other change just redraws
    // it.
    const bool removes = filterApplied_ == EnhancementFilterOptions::favourites && !isFavorite;
    auto weak = weakSelf_;
    RunLoop::main().post([weak, id, position = *position, removes] {
        auto screen = weak.lock();
        if (!screen) return;
        CollectionView& grid = screen->collectionView();
        View::performWithoutAnimation([&] {
            if (removes) {
                bool removed = false;
                screen->accessQueue_->sync([&] {
                    auto& list = screen->moppsArrayForDisplaying_;
                    // The list may change between this post and its run, so the item is removed
                    // only if the same id is still at that position. Otherwise the whole grid is
                    // reloaded, so the wrong card is never deleted.
                    if (position < list.size() && list[position].id == id) {
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
                        removed = true;
                    }
                });
                if (!removed) return grid.reloadData();
                screen->updateNotFoundLabel();
                grid.deleteItems({itemAt(position)});
            } else if (static_cast<int>(position) < grid.numberOfItems(0)) {
                grid.reloadItems({itemAt(position)});
            }
        });
    });
}

// ---- Search

bool ModulatedCollectionMappingScreen::shouldChangeCharactersIn(TextField& field, TextRange range,
                                                                const std::string& replacement) {
    // Builds the field's text as it will be after this edit, by splicing in the UTF-16 range, and
    // lower-cases it for the search.
    std::string next = lowercasedSearchText(utf16::replacing(field.text(), range, replacement));
    auto weak = weakSelf();
    // The search runs on a later turn of the main loop, after the field has taken the edit.
    // Returning true lets the edit through.
    RunLoop::main().post([weak, next] {
        if (auto screen = weak.lock()) screen->updateSearchResults(next);
    });
    return true;
}

void ModulatedCollectionMappingScreen::updateSearchResults(const std::string& text) {
    std::vector<MainStruct> results;
    // The search runs over the displayed list, so only items that pass the current filter can be
    // found.
    accessQueue_->sync([&] { results = titleSearchResults(moppsArrayForDisplaying_, text); });
    FilteredSearchableDropingDownInterface& dropDown = searchContentView();
    double height = 0;
    if (!results.empty()) {
        dropDown.setHidden(false);
        height = searchResultsHeight(results.size(), isPad());
        dropDown.filteredResults = std::move(results);
        auto weak = weakSelf();
        // Picking a result clears the search text and opens that item's detail screen; the
        // drop-down is not hidden here.
        dropDown.onDismissCompl = [weak](const MainStruct& picked) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->tobBarScreenView()->searchBarView().textField().setText("");
            screen->openDetail(picked);
        };
        dropDown.resultsTable->reloadData();
    } else {
        dropDown.setHidden(true);
    }
    setSearchResultsHeight(height);
}

void ModulatedCollectionMappingScreen::setSearchResultsHeight(double height) {
    FilteredSearchableDropingDownInterface& dropDown = searchContentView();
    std::vector<LayoutConstraintPtr> heights;
    // Removes every height constraint the drop-down holds on itself before the new one is added,
    // so repeated calls never leave two heights in conflict.
    for (const auto& constraint : dropDown.constraints())
        if (constraint->firstItem() == &dropDown && constraint->firstAttribute() == LayoutAttribute::height)
            heights.push_back(constraint);
    dropDown.removeConstraints(heights);
    LayoutConstraint::activate({dropDown.heightAnchor().constraintEqualToConstant(height)});
    View* root = view();
    // The new height takes effect through an animated layout pass over the whole screen.
    View::animate(0.3, [root] { root->layoutIfNeeded(); });
}

void ModulatedCollectionMappingScreen::hideSearch() {
    // Ends editing in the root view, which lowers the keyboard, then empties the results and hides
    // them.
    endEditing(*view());
    updateSearchResults("");
    searchContentView().setHidden(true);
}

// ---- Pictures

std::string ModulatedCollectionMappingScreen::previewImagePath(const MainStruct& item) const {
    // The download path combines the category with the item's image field.
    return itemFilePath(screenType, item.image.view());
}

void ModulatedCollectionMappingScreen::configurePicture(Cell& cell, const MainStruct& item) {
    const std::string id = item.id.str();
    // A cached picture is shown at once, and no further work starts.
    if (auto cached = imageCache->object(id); cached && *cached) {
        cell.modImage().setImage(*cached);  // stops the indicator
        return;
    }
    cell.modImage().setImage(nullptr);  // the indicator runs until the picture is ready
    // A download loop that runs for the item brings its picture; otherwise the stored bytes, if
    // any, are decoded, and only without them is the picture downloaded.
    if (pictureLoads_.count(id)) return;
    decodeStoredPicture(item);
}

void ModulatedCollectionMappingScreen::decodeStoredPicture(const MainStruct& item) {
    // storedPictureDecodes_ holds one wanted flag for each id that has a decode queued. A second
    // request while a decode is queued only marks it wanted again; it does not queue another.
    auto [waiting, added] = storedPictureDecodes_.emplace(item.id.str(), nullptr);
    if (!added) {
        waiting->second->store(true);  // a card shows it again before its turn came
        return;
    }
    // The flag is shared with the queued work, so pictureLeftCard can call off the decode from the
    // main thread before it runs.
    auto wanted = waiting->second = std::make_shared<std::atomic<bool>>(true);
    auto weak = weakSelf();
    // The cache is captured by shared_ptr, so the decode can fill it even after the screen is
    // gone.
    auto cache = imageCache;
    const ItemStoreService* itemStore = &store();
    pictureDecodingQueue().async([weak, cache, item, itemStore, wanted] {
        if (!wanted->load()) {
            // No card shows the item any more; one that shows it again asks again.
            RunLoop::main().post([weak, item] {
                auto screen = weak.lock();
                if (!screen) return;
                screen->storedPictureDecodes_.erase(item.id.str());
                if (screen->isShownOnScreen(item.id.str())) screen->decodeStoredPicture(item);
            });
            return;
        }
        // The shown list carries bytes only for pictures downloaded since it was read; the others
        // are read from the store here, off the main thread.
        std::optional<Data> bytes = item.imageData ? item.imageData : itemStore->imageData(item.id.str());
        ImagePtr image = bytes ? Image::fromData(*bytes) : nullptr;
        if (image) cache->setObject(item.id.str(), image, decodedCost(image));
        RunLoop::main().post([weak, item, image] {
            auto screen = weak.lock();
            if (!screen) return;
            const std::string id = item.id.str();
            // The entry is removed first, so a later configurePicture can queue a fresh decode.
            screen->storedPictureDecodes_.erase(id);
            if (image) {
                screen->showPictureInVisibleCells(id, image);
            } else if (screen->isShownOnScreen(id)) {
                screen->startPictureLoad(item);  // no stored bytes, or none that make a picture
            }
        });
    });
}

void ModulatedCollectionMappingScreen::startPictureLoad(const MainStruct& item) {
    // One download loop per item: a card configured for an item already being fetched waits
    // for that fetch.
    if (!pictureLoads_.insert(item.id.str()).second) return;
    requestPicture(item);
}

void ModulatedCollectionMappingScreen::requestPicture(const MainStruct& item) {
    auto weak = weakSelf();
    services_.downloadPreviewImage(previewImagePath(item), [weak, item](std::optional<Data> bytes) {
        // On the download's thread: the picture is decoded here, off the main thread.
        ImagePtr image = bytes ? Image::fromData(*bytes) : nullptr;
        RunLoop::main().post([weak, item, bytes = std::move(bytes), image]() mutable {
            if (auto screen = weak.lock()) screen->finishPictureLoad(item, std::move(bytes), image);
        });
    });
}

void ModulatedCollectionMappingScreen::finishPictureLoad(const MainStruct& item, std::optional<Data> bytes,
                                                         ImagePtr image) {
    const std::string id = item.id.str();
    // Both the bytes and a decodable picture are needed. Anything less counts as a failed attempt
    // and is retried below.
    if (image && bytes) {
        pictureLoads_.erase(id);
        imageCache->setObject(id, image, decodedCost(image));
        showPictureInVisibleCells(id, image);
        const ItemStoreService* itemStore = &store();
        accessQueue_->async([weak = weakSelf(), id, data = std::move(*bytes), itemStore] {
            // The store is written whether or not the screen still exists.
            bool stored = false;
            // stored is set only if the completion runs before updateImageData returns. Otherwise
            // the bytes are also kept in the displayed list, where decodeStoredPicture finds them
            // in item.imageData.
            itemStore->updateImageData(id, data, [&stored] { stored = true; });
            whileAlive(weak, [&](ModulatedCollectionMappingScreen& screen) {
                if (!stored) screen.storeBytesInList(id, std::nullopt, data);
                screen.updateNotFoundLabel();
            });
        });
        return;
    }
    auto weak = weakSelf();
    // Retries after kPictureRetryDelay for as long as a visible card shows the item. Meanwhile the
    // id stays in pictureLoads_, so no second loop starts.
    RunLoop::main().postAfter(seconds(kPictureRetryDelay), [weak, item] {
        auto screen = weak.lock();
        if (!screen) return;
        if (screen->isShownOnScreen(item.id.str())) {
            screen->requestPicture(item);
        } else {
            screen->pictureLoads_.erase(item.id.str());  // the loop ends; a new card starts it again
        }
    });
}

bool ModulatedCollectionMappingScreen::showPictureInVisibleCells(const std::string& id, const ImagePtr& image) {
    bool shown = false;
    if (!collectionView_) return false;
    // Every visible card that shows the id gets the picture; the result tells whether there was at
    // least one.
    for (const auto& visible : collectionView_->visibleCells()) {
        auto* cell = dynamic_cast<Cell*>(visible.get());
        if (cell && cell->modId == id) {
            cell->modImage().setImage(image);
            shown = true;
        }
    }
    return shown;
}

void ModulatedCollectionMappingScreen::pictureLeftCard(const std::string& id) {
    auto decode = storedPictureDecodes_.find(id);
    // Calls off a queued decode only when no visible card still shows the item. The queued work
    // then clears the entry and asks again if a card shows the item by then.
    if (decode != storedPictureDecodes_.end() && !isShownOnScreen(id)) decode->second->store(false);
}

bool ModulatedCollectionMappingScreen::isShownOnScreen(const std::string& id) {
    // A hidden screen, or a grid that is not in a window, counts as showing nothing, which stops
    // retries and decodes for it.
    if (!isVisible() || !collectionView_ || !collectionView_->window()) return false;
    for (const auto& visible : collectionView_->visibleCells()) {
        auto* cell = dynamic_cast<Cell*>(visible.get());
        if (cell && cell->modId == id) return true;
    }
    return false;
}

void ModulatedCollectionMappingScreen::storeBytesInList(const std::string& id, std::optional<std::size_t> position,
                                                        const Data& bytes) {
    auto& list = moppsArrayForDisplaying_;
    // The position is a hint, used only while it still points at the same id; otherwise the id is
    // searched for. An id that is no longer listed is ignored.
    if (!position || *position >= list.size() || list[*position].id != id) position = positionOf(id);
    if (position) list[*position].imageData = bytes;
}

void ModulatedCollectionMappingScreen::prefetchPreviewImages() {
    const auto shown = moppsArrayForDisplaying();
    // Fetches only the first kPrefetchCount displayed items, or fewer when the list is shorter,
    // and skips those already cached.
    const std::size_t count = std::min(kPrefetchCount, shown.size());
    auto weak = weakSelf();
    auto cache = imageCache;
    const ItemStoreService* itemStore = &store();
    for (std::size_t position = 0; position < count; ++position) {
        const MainStruct& item = shown[position];
        if (imageCache->object(item.id.str())) continue;
        std::string id = item.id.str();
        // The completion runs on the download's thread. It tests the screen with expired() rather
        // than lock(), so that thread never holds the screen.
        services_.downloadPreviewImage(previewImagePath(item),
                                       [weak, cache, itemStore, id, position](std::optional<Data> bytes) {
                                           // On the download's thread.
                                           if (weak.expired() || !bytes) return;
                                           ImagePtr image = Image::fromData(*bytes);
                                           if (!image) return;
                                           // The cache is filled from the download thread, through
                                           // the captured pointer, without the screen.
                                           cache->setObject(id, image, decodedCost(image));
                                           bool stored = false;
                                           itemStore->updateImageData(id, *bytes, [&stored] { stored = true; });
                                           std::optional<Data> unstored;
                                           // As in finishPictureLoad, bytes that the store did not
                                           // take during the call are kept for the displayed list.
                                           if (!stored) unstored = std::move(bytes);
                                           RunLoop::main().post([weak, id, position, unstored, image] {
                                               auto screen = weak.lock();
                                               if (!screen) return;
                                               // The list is written on accessQueue through
                                               // whileAlive, so the screen is released on the main
                                               // thread.
                                               screen->accessQueue_->async([weak, id, position, unstored] {
                                                   whileAlive(weak, [&](ModulatedCollectionMappingScreen& on) {
                                                       if (unstored) on.storeBytesInList(id, position, *unstored);
                                                       on.updateNotFoundLabel();
                                                   });
                                               });
                                               // Into the cards that show the item, without reloading
                                               // them (a reload would drop a touch on the card's heart).
                                               screen->showPictureInVisibleCells(id, image);
                                           });
                                       });
    }
}

}  // namespace velmora
