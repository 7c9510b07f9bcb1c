/*
 * Hosts one item's detail screen. viewDidLoad builds a status label, spinner and "Open again"
 * button and subscribes to connectivity notifications. viewDidAppear and each notification call
 * openWhenReady while phase_ is waitingForItem. That either presents the stored item or, once the
 * Dropbox session is initialised, fetches the category. The fetch ends in shown, notInCatalog, or
 * back in waitingForItem on error. phase_ is the only thing that keeps polls from starting a
 * second fetch or reopening a shown screen.
 */
#include "app/detail/DetailScreenHost.h"

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/data/ItemStoreService.h"
#include "app/detail/EnhancementDetailViewController.h"
#include "app/remote/ApiManagerSender.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

DetailScreenHost::DetailScreenHost(EnhancementDetailScreenTypeEnum category, std::string itemId)
    : category_(category), itemId_(std::move(itemId)) {}

void DetailScreenHost::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    applyScreenBackground(root);
    const bool pad = Device::current().isPad();

    // The spinner and all sizes below are larger on an iPad.
    spinner_ = View::make<ActivityIndicatorView>(pad ? ActivityIndicatorView::Style::large
                                                     : ActivityIndicatorView::Style::medium);
    spinner_->setColor(primaryText());
    spinner_->setHidesWhenStopped(true);
    status_ = View::make<Label>();
    status_->setTextColor(primaryText());
    status_->setTextAlignment(TextAlignment::center);
    // Zero lines lets the long "No item" message wrap.
    status_->setNumberOfLines(0);
    status_->setFont(Font::named("TitilliumWeb-SemiBold", pad ? 32 : 18));
    status_->setAccessibilityIdentifier("host.status");
    openAgain_ = Button::make(ButtonType::system);
    openAgain_->setTitle("Open again");
    openAgain_->setTitleColor(primaryText());
    openAgain_->setBackgroundColor(accentPurple());
    openAgain_->layer().setCornerRadius(pad ? 32 : 22);
    // Stays hidden until the detail screen reports a favourite change.
    openAgain_->setHidden(true);
    openAgain_->setAccessibilityIdentifier("host.openAgain");
    openAgain_->addTarget(this, &DetailScreenHost::openAgainTapped, ControlEvent::touchUpInside);
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{spinner_, status_, openAgain_}) {
        // Turned off so that only the constraints below position these views.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v);
    }
    // The status sits at the vertical centre, with the spinner 16 points above it and the button
    // 24 points below it.
    LayoutConstraint::activate({
        spinner_->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        spinner_->bottomAnchor().constraintEqualTo(status_->topAnchor(), -16),
        status_->centerYAnchor().constraintEqualTo(root.centerYAnchor()),
        status_->leadingAnchor().constraintEqualTo(root.leadingAnchor(), 24),
        status_->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -24),
        openAgain_->topAnchor().constraintEqualTo(status_->bottomAnchor(), 24),
        openAgain_->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        openAgain_->widthAnchor().constraintEqualToConstant(pad ? 320 : 200),
        openAgain_->heightAnchor().constraintEqualToConstant(pad ? 64 : 44),
    });
    showStatus(localizedString("Loading"), true);

    // shared_from_this requires the host to be owned by a shared_ptr, which is why it must be made
    // with std::make_shared.
    NotificationCenter::defaultCenter().addObserver(std::static_pointer_cast<DetailScreenHost>(shared_from_this()),
                                                    &DetailScreenHost::handleNetworkStatusChange,
                                                    kNetworkStatusChangedNotification);
}

void DetailScreenHost::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // After the first open, phase_ is no longer waitingForItem, so returning from the detail
    // screen does not present it again by itself.
    if (phase_ == Phase::waitingForItem) openWhenReady();
}

void DetailScreenHost::handleNetworkStatusChange(const Notification&) {
    // Polls that arrive while the host is off screen are ignored until the next appearance.
    if (phase_ == Phase::waitingForItem && isVisible()) openWhenReady();
}

void DetailScreenHost::showStatus(const std::string& text, bool busy) {
    status_->setText(text);
    if (busy)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
}

std::optional<MainStruct> DetailScreenHost::storedItem() const {
    // Scans the whole category and returns the first item whose id matches, or nothing when none
    // does.
    for (auto& item : itemStoreService(category_).fetchAllItems())
        if (std::string_view(item.id) == itemId_) return std::move(item);
    return std::nullopt;
}

void DetailScreenHost::openWhenReady() {
    if (auto item = storedItem()) return openDetail(*item);
    // The content loading service makes no request before the session has a client; the
    // connectivity monitor's polls bring one, and each poll tries again here.
    if (DropBoxFileManagementController::shared().isDropBoxInitialized()) loadCategory();
}

void DetailScreenHost::loadCategory() {
    // Leaving waitingForItem makes later polls skip openWhenReady while this fetch runs.
    phase_ = Phase::loading;
    // The callbacks hold the host weakly, so a closed host is not kept alive and they do nothing.
    std::weak_ptr<DetailScreenHost> weak = std::static_pointer_cast<DetailScreenHost>(shared_from_this());
    ApiManagerSender().fetchContent(
        category_,
        [weak](std::vector<MainStruct>) {
            auto host = weak.lock();
            if (!host) return;
            // The delivered list is ignored; the item is looked up in the store again.
            if (auto item = host->storedItem()) return host->openDetail(*item);
            // A final state: no poll retries an id that the catalog does not have.
            host->phase_ = Phase::notInCatalog;
            host->showStatus(
                "No item \"" + host->itemId_ + "\" in the " + std::string(categoryName(host->category_)) + " catalog",
                false);
            log("velmora: no item \"" + host->itemId_ + "\" in the " + std::string(categoryName(host->category_)) +
                " catalog");
        },
        [weak](const Error&) {
            if (auto host = weak.lock()) host->phase_ = Phase::waitingForItem;  // the next poll tries again
        });
}

void DetailScreenHost::openDetail(const MainStruct& item) {
    // Set before presenting, so the appearance that follows dismissal does not reopen the screen.
    phase_ = Phase::shown;
    showStatus("", false);
    openAgain_->setHidden(true);
    auto detail = std::make_shared<EnhancementDetailViewController>();
    detail->selectedItem = item;
    detail->screenType = category_;
    std::weak_ptr<DetailScreenHost> weak = std::static_pointer_cast<DetailScreenHost>(shared_from_this());
    // Runs when the detail screen reports a favourite state; it shows the result and offers
    // reopening.
    detail->onFavoriteStatusChangeCallback = [weak](bool favorite) {
        auto host = weak.lock();
        if (!host) return;
        host->showStatus(std::string("Favourite: ") + (favorite ? "yes" : "no"), false);
        host->openAgain_->setHidden(false);
    };
    detail->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    present(detail, true);
}

void DetailScreenHost::openAgainTapped() {
    // Reads the store again, so the reopened screen shows the item's current stored state.
    if (auto item = storedItem()) openDetail(*item);
}

}  // namespace velmora
