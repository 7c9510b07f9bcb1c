/*
 * Shows the servers in a collection view, one ServerCustomCell each, with a button that copies a
 * server's address. loadServers shows the servers stored by ServerRealmManagerSharedImp when there
 * are any, and otherwise asks ApiManagerSender for them through the Dropbox controller;
 * showServers puts the result in servers_ and reloads the list. While no Dropbox client exists,
 * the screen makes itself the controller's delegate, so a finished token attempt posts loadServers
 * to the main run loop. The bar and list are built lazily and laid out in viewDidLoad; the screen
 * must be owned by a shared_ptr before they are built.
 */
#include "app/servers/ServerCollectionScreenView.h"

#include "app/catalog/ReusableDataCells_.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "app/remote/ApiManagerSender.h"
#include "app/servers/ServerCustomCell.h"
#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {
bool isPad() { return Device::current().isPad(); }
}  // namespace

// Without an explicit controller, the screen uses the shared one.
ServerCollectionScreenView::ServerCollectionScreenView()
    : ServerCollectionScreenView(DropBoxFileManagementController::shared()) {}

ServerCollectionScreenView::ServerCollectionScreenView(DropBoxFileManagementController& controller)
    : controller_(controller) {
    setTitle(localizedString("Servers"));
}

// This needs the screen owned by a shared_ptr. Callbacks hold this weak pointer, so a reply that
// arrives after the screen is gone is skipped.
std::weak_ptr<ServerCollectionScreenView> ServerCollectionScreenView::weakScreen() {
    return std::static_pointer_cast<ServerCollectionScreenView>(shared_from_this());
}

View& ServerCollectionScreenView::topBarWithTitle() {
    // The bar is built once; later calls return the same bar.
    if (topBarWithTitle_) return *topBarWithTitle_;
    const bool pad = isPad();
    topBarWithTitle_ = View::make<View>();
    topBarWithTitle_->setBackgroundColor(appBackground().withAlphaComponent(0.64));
    topBarWithTitle_->setAccessibilityIdentifier("servers.topBar");
    topBarWithTitle_->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto title = View::make<Label>();
    title->setText(localizedString("Servers"));
    title->setTextColor(primaryText());
    title->setTextAlignment(TextAlignment::center);
    // The tablet asks for its title font by name; a name the platform lacks keeps the default.
    title->setFont(pad ? Font::named("TitilliumWeb-Semibold", 44)
                       : AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle::semiBold22));
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    topBarWithTitle_->addSubview(title);
    LayoutConstraint::activate({
        title->centerXAnchor().constraintEqualTo(topBarWithTitle_->centerXAnchor()),
        title->bottomAnchor().constraintEqualTo(topBarWithTitle_->bottomAnchor(), pad ? -18 : -10),
    });
    return *topBarWithTitle_;
}

CollectionView& ServerCollectionScreenView::collectionView() {
    if (collectionView_) return *collectionView_;
    const bool pad = isPad();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // The side values, 48 and 48 on a tablet and 16 and 16 on a phone, add up to the 96 and 32
    // that sizeForItemAt subtracts, so a cell fills the width between them.
    layout->setSectionInset(pad ? EdgeInsets{32, 48, 140, 48} : EdgeInsets{16, 16, 96, 16});
    collectionView_ = View::make<CollectionView>(Rect{}, layout);
    collectionView_->setBackgroundColor(Color::clear());
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setAccessibilityIdentifier("servers.list");
    collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Registration has to come before any dequeue in cellForItemAt.
    registerReusableCell<ServerCustomCell>(*collectionView_);
    // shared_from_this requires that the screen is already owned by a shared_ptr at this point.
    auto self = std::static_pointer_cast<ServerCollectionScreenView>(shared_from_this());
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    return *collectionView_;
}

void ServerCollectionScreenView::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    const bool pad = isPad();
    applyScreenBackground(root);

    // Asking for both here creates them on first use, before they are added to the root view.
    View& bar = topBarWithTitle();
    CollectionView& list = collectionView();
    root.addSubview(bar.self());
    root.addSubview(list.self());
    LayoutConstraint::activate({
        bar.topAnchor().constraintEqualTo(root.topAnchor()),
        bar.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        bar.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        bar.heightAnchor().constraintEqualToConstant(pad ? 112 : 100),
        list.topAnchor().constraintEqualTo(bar.bottomAnchor()),
        list.leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        list.trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        list.bottomAnchor().constraintEqualTo(root.bottomAnchor()),
    });

    // Until a Dropbox client exists, the outcome of the next token attempt loads the list.
    if (!controller_.isDropBoxInitialized() && !controller_.operationHandlerDelegate())
        controller_.setOperationHandlerDelegate(weakScreen());

    // This first load runs before activityIndicator_ exists, so it starts no spinner; with stored
    // servers it fills the list at once.
    loadServers();

    activityIndicator_ = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::large);
    activityIndicator_->setAccessibilityIdentifier("servers.activityIndicator");
    root.addSubview(activityIndicator_);
    centerIn(*activityIndicator_, root);
    // With stored servers, the list is refilled from the store on the next main run-loop turn;
    // with none, the spinner starts and a load is tried again, which fetchInFlight_ holds back if
    // a request is already under way.
    if (!ServerRealmManagerSharedImp::shared().fetchAllServers().empty()) {
        RunLoop::main().post([weak = weakScreen()] {
            if (auto screen = weak.lock()) {
                screen->servers_ = ServerRealmManagerSharedImp::shared().fetchAllServers();
                screen->collectionView().reloadData();
            }
        });
    } else {
        activityIndicator_->startAnimating();
        loadServers();
    }
}

void ServerCollectionScreenView::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The list is reloaded each time the screen appears, so servers stored meanwhile show up.
    loadServers();
}

void ServerCollectionScreenView::loadServers() {
    if (activityIndicator_) activityIndicator_->startAnimating();
    // Stored servers take priority, and the network is asked only when the store is empty.
    std::vector<ServerENT> stored = ServerRealmManagerSharedImp::shared().fetchAllServers();
    if (!stored.empty()) {
        showServers(std::move(stored));
        return;
    }
    // One request at a time: a load while one is under way waits for its outcome. Without a
    // client no request is made and nothing comes back, so nothing is marked as under way.
    if (fetchInFlight_) return;
    fetchInFlight_ = controller_.isDropBoxInitialized();
    ApiManagerSender(controller_)
        .fetchServers(
            [weak = weakScreen()](std::vector<ServerENT> servers) {
                if (auto screen = weak.lock()) {
                    screen->fetchInFlight_ = false;
                    screen->showServers(std::move(servers));
                }
            },
            [weak = weakScreen()](const Error& error) {
                if (auto screen = weak.lock()) {
                    screen->fetchInFlight_ = false;
                    log("Error: " + error.localizedDescription());
                    // On failure the list keeps what it already showed, and only the spinner
                    // stops.
                    if (screen->activityIndicator_) screen->activityIndicator_->stopAnimating();
                }
            });
}

void ServerCollectionScreenView::showServers(std::vector<ServerENT> servers) {
    servers_ = std::move(servers);
    collectionView().reloadData();
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

void ServerCollectionScreenView::copyServerAddress(const IndexPath& indexPath) {
    CollectionView& list = collectionView();
    // Only one cell shows the success icon at a time: the cell copied before goes back to the copy
    // icon when the list still gives a ServerCustomCell for it.
    if (lastCopiedIndexPath_ && *lastCopiedIndexPath_ != indexPath) {
        if (auto previous = std::dynamic_pointer_cast<ServerCustomCell>(list.cellForItemAt(*lastCopiedIndexPath_)))
            previous->showCopyIcon(ServerCustomCell::CopyIcon::copy);
    }
    // The path is remembered even when its cell is not on screen, so the next copy can reset it.
    lastCopiedIndexPath_ = indexPath;
    if (auto cell = std::dynamic_pointer_cast<ServerCustomCell>(list.cellForItemAt(indexPath))) {
        // An empty result from copyAddressToClipboard counts as copied; any value brings back the
        // plain copy icon.
        const bool copied = !cell->copyAddressToClipboard().has_value();
        cell->showCopyIcon(copied ? ServerCustomCell::CopyIcon::success : ServerCustomCell::CopyIcon::copy);
    }
}

int ServerCollectionScreenView::numberOfItemsInSection(CollectionView&, int) {
    return static_cast<int>(servers_.size());
}

std::shared_ptr<CollectionViewCell> ServerCollectionScreenView::cellForItemAt(CollectionView& view,
                                                                              const IndexPath& indexPath) {
    auto cell = dequeueReusableCell<ServerCustomCell>(view, indexPath);
    // at() checks the index against servers_, the same vector whose size numberOfItemsInSection
    // reports.
    const ServerENT& server = servers_.at(static_cast<std::size_t>(indexPath.item));
    cell->configure(server.title, server.region, server.ip);
    cell->copyButton().setAccessibilityIdentifier("servers.copyButton." + std::to_string(indexPath.item));
    // The action captures the index path, not the server, and copyServerAddress looks up the cell
    // at that path when the button is tapped.
    cell->copyButtonTappedAction = [weak = weakScreen(), indexPath] {
        if (auto screen = weak.lock()) screen->copyServerAddress(indexPath);
    };
    return cell;
}

std::optional<Size> ServerCollectionScreenView::sizeForItemAt(CollectionView& view, CollectionViewFlowLayout&,
                                                              const IndexPath&) {
    const bool pad = isPad();
    // For example, a 390-point phone gets cells 390 − 32 = 358 points wide and 110 high; a tablet
    // gets its width minus 96, and 220 high.
    return Size{view.bounds().width() - (pad ? 96 : 32), pad ? 220.0 : 110.0};
}

std::optional<double> ServerCollectionScreenView::minimumLineSpacingForSectionAt(CollectionView&,
                                                                                 CollectionViewFlowLayout&, int) {
    // The gap between rows matches the top inset: 32 on a tablet, 16 on a phone.
    return isPad() ? 32 : 16;
}

// The outcome is ignored, so the list loads again after success or failure. The call arrives on
// the loader's queue, so the work is posted to the main run loop.
void ServerCollectionScreenView::dropBoxInitializationDidFinish(bool) {
    RunLoop::main().post([weak = weakScreen()] {
        if (auto screen = weak.lock()) screen->loadServers();
    });
}

}  // namespace velmora
