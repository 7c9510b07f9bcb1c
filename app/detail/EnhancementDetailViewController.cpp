/*
 * Drives the item detail screen: it builds the views in code, loads the preview picture, toggles
 * the favourite flag and runs the download-to-share flow. A download tap disables both buttons and
 * fetches the archive. On the completion thread it writes the archive through
 * DownloadedArchiveFile, then presents the share sheet on the main thread. finishDownload turns
 * the buttons back on and, for a final state, sets a timer that calls it again until the network
 * is back and the button shows its ready state. Every completion holds the screen weakly and moves
 * to the main queue before touching views. isObservingNetworkStatus pauses preview retries while a
 * download runs.
 */
#include "app/detail/EnhancementDetailViewController.h"

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "app/data/ItemStoreService.h"
#include "app/detail/DownloadedArchiveFile.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/ActivityViewController.h"

namespace velmora {

using namespace platform;

namespace {

bool isPad() { return Device::current().isPad(); }

// Asked fresh each time, so every check sees the monitor's current state.
bool isNetworkAccessible() {
    return NetworkStatusMonitoringServiceImplementation::shared().modulatedNetworkAvailabilityMapping_isAccessible();
}

// Turns off autoresizing-mask translation so the anchors activated later alone place the view; the
// view is returned so this can wrap its creation.
template <class V>
std::shared_ptr<V> constrained(std::shared_ptr<V> view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// A completion thread that found the screen alive lets go of it on the main thread, so that the
// screen (and its views) are never destroyed elsewhere.
void releaseOnMainThread(std::shared_ptr<EnhancementDetailViewController> screen) {
    // Nothing is done for an empty pointer or on the main thread, where the caller dropping its
    // reference is already allowed.
    if (!screen || RunLoop::main().isMainThread()) return;
    // The reference moves into the posted task; if it was the last one, the screen is destroyed
    // when that task resets it on the main thread.
    RunLoop::main().post([screen = std::move(screen)]() mutable { screen.reset(); });
}

// Checks whether the screen is alive without keeping it alive: the short-lived strong reference is
// handed over to the main thread to be dropped there.
bool stillExists(const std::weak_ptr<EnhancementDetailViewController>& weak) {
    auto screen = weak.lock();
    bool alive = screen != nullptr;
    releaseOnMainThread(std::move(screen));
    return alive;
}

}  // namespace

EnhancementDetailViewController::EnhancementDetailViewController() = default;

EnhancementDetailViewController::~EnhancementDetailViewController() {
    // The timer is stopped so it cannot fire after the screen is gone; its block holds the screen
    // only weakly anyway.
    if (downloadStatusTimer) downloadStatusTimer->invalidate();
}

std::weak_ptr<EnhancementDetailViewController> EnhancementDetailViewController::weakSelf() {
    // Requires the screen to be owned by a shared_ptr (made with make_shared); shared_from_this
    // fails otherwise.
    return std::static_pointer_cast<EnhancementDetailViewController>(shared_from_this());
}

// ---- Appearance

void EnhancementDetailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    applyScreenBackground(root);
    buildTopBar();
    buildCard();

    downloadStatesButton_ = View::make<DownloadStatecButton>();
    downloadStatesButton_->addTarget(this, &EnhancementDetailViewController::downloadButtonTapped,
                                     ControlEvent::touchUpInside);
    root.addSubview(downloadStatesButton_);

    const bool pad = isPad();
    const double inset = pad ? 48 : 16;
    // The card sits below the top bar and may only shrink (less-or-equal) above the button, which
    // is pinned 30 pt above the safe-area bottom.
    LayoutConstraint::activate({
        mainCartView_->topAnchor().constraintEqualTo(topBarDetailView_->bottomAnchor(), pad ? 25 : 20),
        mainCartView_->leadingAnchor().constraintEqualTo(root.leadingAnchor(), inset),
        mainCartView_->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -inset),
        mainCartView_->bottomAnchor().constraintLessThanOrEqualTo(downloadStatesButton_->topAnchor(), -20),
        downloadStatesButton_->leadingAnchor().constraintEqualTo(root.leadingAnchor(), inset),
        downloadStatesButton_->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -inset),
        downloadStatesButton_->bottomAnchor().constraintEqualTo(root.safeAreaLayoutGuide().bottomAnchor(), -30),
    });

    // Registered after the views exist, because the handler reads carImage_.
    NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<EnhancementDetailViewController>(shared_from_this()),
        &EnhancementDetailViewController::handleNetworkStatusChangeWithNotification, kNetworkStatusChangedNotification);

    // Picture bytes already stored with the item are used directly and no download starts; bytes
    // that do not decode fall through to loadPreviewImage.
    if (selectedItem && selectedItem->imageData) {
        if (auto image = Image::fromData(*selectedItem->imageData)) {
            carImage_->setImage(image);
            return;
        }
    }
    loadPreviewImage();
}

void EnhancementDetailViewController::buildTopBar() {
    const bool pad = isPad();
    View& root = *view();
    topBarDetailView_ = constrained(View::make<View>());
    topBarDetailView_->setBackgroundColor(appBackground().withAlphaComponent(0.64));
    root.addSubview(topBarDetailView_);

    bckBtn_ = constrained(Button::make(ButtonType::system));
    auto backImage = Image::named(pad ? "back-btn-ipad" : "back-btn");
    // A missing asset leaves the button without an image rather than failing.
    bckBtn_->setImage(backImage ? backImage->withRenderingMode(ImageRenderingMode::alwaysTemplate) : nullptr);
    bckBtn_->setTintColor(primaryText());
    bckBtn_->setBackgroundColor(Color::clear());
    bckBtn_->setSemanticContentAttribute(SemanticContentAttribute::forceLeftToRight);
    // In a right-to-left layout the arrow is mirrored by scaling x by -1, while the forced
    // left-to-right attribute keeps the button's content order fixed.
    if (root.effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft)
        bckBtn_->imageView()->setTransform(AffineTransform::scale(-1, 1));
    bckBtn_->setAccessibilityIdentifier("detail.backButton");
    bckBtn_->addTarget(this, &EnhancementDetailViewController::backButtonTapped, ControlEvent::touchUpInside);
    topBarDetailView_->addSubview(bckBtn_);

    titleOfCollectionLabel_ = constrained(View::make<Label>());
    // Without a category the title is empty.
    titleOfCollectionLabel_->setText(screenType ? localizedString(categoryTitleKey(*screenType)) : "");
    titleOfCollectionLabel_->setTextColor(primaryText());
    titleOfCollectionLabel_->setTextAlignment(TextAlignment::center);
    // The tablet asks for "TitilliumWeb-Semibold" by name, the semibold face (names resolve in any case).
    titleOfCollectionLabel_->setFont(pad ? Font::named("TitilliumWeb-Semibold", 44)
                                         : Font::named("TitilliumWeb-SemiBold", 22));
    titleOfCollectionLabel_->setAccessibilityIdentifier("detail.categoryTitle");
    topBarDetailView_->addSubview(titleOfCollectionLabel_);

    const double back = pad ? 88 : 44;
    LayoutConstraint::activate({
        topBarDetailView_->topAnchor().constraintEqualTo(root.topAnchor()),
        topBarDetailView_->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        topBarDetailView_->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        topBarDetailView_->heightAnchor().constraintEqualToConstant(pad ? 112 : 100),
        bckBtn_->leadingAnchor().constraintEqualTo(topBarDetailView_->leadingAnchor(), pad ? 18 : 6),
        bckBtn_->bottomAnchor().constraintEqualTo(topBarDetailView_->bottomAnchor()),
        bckBtn_->widthAnchor().constraintEqualToConstant(back),
        bckBtn_->heightAnchor().constraintEqualToConstant(back),
        titleOfCollectionLabel_->centerXAnchor().constraintEqualTo(topBarDetailView_->centerXAnchor()),
        titleOfCollectionLabel_->bottomAnchor().constraintEqualTo(topBarDetailView_->bottomAnchor(), -10),
    });
}

void EnhancementDetailViewController::buildCard() {
    const bool pad = isPad();
    const double inset = pad ? 32 : 16;
    mainCartView_ = constrained(View::make<View>());
    mainCartView_->setClipsToBounds(true);
    mainCartView_->layer().setCornerRadius(24);
    mainCartView_->setAccessibilityIdentifier("detail.card");
    view()->addSubview(mainCartView_);

    carImage_ = constrained(View::make<LoadIndicatorImageView>());
    carImage_->layer().setCornerRadius(20);
    carImage_->setClipsToBounds(true);
    carImage_->setContentMode(ContentMode::scaleToFill);
    carImage_->setAccessibilityIdentifier("detail.picture");
    carImage_->activityIndicator().setAccessibilityIdentifier("detail.pictureLoading");

    favButtonView_ = constrained(Button::make(ButtonType::custom));
    // The radius is half of the heart side set below (32 of 64, 16 of 32), which makes the button
    // round.
    favButtonView_->layer().setCornerRadius(pad ? 32 : 16);
    favButtonView_->setClipsToBounds(true);
    favButtonView_->imageView()->setContentMode(ContentMode::scaleAspectFill);
    favButtonView_->setAccessibilityIdentifier("detail.favoriteButton");
    favButtonView_->addTarget(this, &EnhancementDetailViewController::favButtonTapped, ControlEvent::touchUpInside);

    cartName_ = constrained(View::make<Label>());
    cartName_->setTextColor(primaryText());
    cartName_->setNumberOfLines(3);
    cartName_->setTextAlignment(TextAlignment::center);
    cartName_->setFont(Font::named("TitilliumWeb-SemiBold", pad ? 44 : 22));
    cartName_->setAccessibilityIdentifier("detail.itemTitle");

    cartDescrip_ = constrained(View::make<TextView>());
    cartDescrip_->setBackgroundColor(Color::clear());
    cartDescrip_->setTextColor(primaryText());
    cartDescrip_->setEditable(false);
    cartDescrip_->setScrollEnabled(true);
    cartDescrip_->setLineBreakMode(LineBreakMode::byTruncatingTail);
    cartDescrip_->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::never);
    cartDescrip_->setTextAlignment(TextAlignment::left);
    cartDescrip_->setSemanticContentAttribute(SemanticContentAttribute::forceLeftToRight);
    cartDescrip_->setFont(Font::named("TitilliumWeb-Regular", pad ? 32 : 16));
    cartDescrip_->setAccessibilityIdentifier("detail.description");

    mainCartView_->addSubview(carImage_);
    mainCartView_->addSubview(favButtonView_);
    mainCartView_->addSubview(cartName_);
    mainCartView_->addSubview(cartDescrip_);

    const double heart = pad ? 64 : 32;
    LayoutConstraint::activate({
        carImage_->topAnchor().constraintEqualTo(mainCartView_->topAnchor(), inset),
        carImage_->leadingAnchor().constraintEqualTo(mainCartView_->leadingAnchor(), inset),
        carImage_->trailingAnchor().constraintEqualTo(mainCartView_->trailingAnchor(), -inset),
        carImage_->heightAnchor().constraintEqualToConstant(pad ? 480 : 282),
        favButtonView_->widthAnchor().constraintEqualToConstant(heart),
        favButtonView_->heightAnchor().constraintEqualToConstant(heart),
        favButtonView_->topAnchor().constraintEqualTo(carImage_->topAnchor(), pad ? 16 : 8),
        favButtonView_->leadingAnchor().constraintEqualTo(carImage_->leadingAnchor(), pad ? 16 : 8),
        cartName_->topAnchor().constraintEqualTo(carImage_->bottomAnchor(), 6),
        cartName_->leadingAnchor().constraintEqualTo(mainCartView_->leadingAnchor(), inset),
        cartName_->trailingAnchor().constraintEqualTo(mainCartView_->trailingAnchor(), -inset),
        cartDescrip_->topAnchor().constraintEqualTo(cartName_->bottomAnchor(), 2),
        cartDescrip_->leadingAnchor().constraintEqualTo(mainCartView_->leadingAnchor(), inset),
        cartDescrip_->trailingAnchor().constraintEqualTo(mainCartView_->trailingAnchor(), -inset),
        cartDescrip_->bottomAnchor().constraintEqualTo(mainCartView_->bottomAnchor(), -12),
        cartDescrip_->heightAnchor().constraintGreaterThanOrEqualToConstant(pad ? 97 : 80),
    });
}

void EnhancementDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    View& root = *view();
    // When offline, a full-screen alert covers the screen each time it appears; its button handler
    // does nothing.
    if (!isNetworkAccessible()) {
        auto alert = NoInternetConnectionErrorAlertView::make();
        alert->onErrInternetAlertButtonTapped = [] {};
        root.addSubview(alert);
        LayoutConstraint::activate({
            alert->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
            alert->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
            alert->topAnchor().constraintEqualTo(root.topAnchor()),
            alert->bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        });
    }
    if (selectedItem) updateFavoriteButton();
    // The spinner runs only while there is no picture and the last preview attempt has not failed.
    if (!carImage_->image() && !isImageLoadingFailed) carImage_->activityIndicator().startAnimating();
    cartDescrip_->setText(selectedItem ? std::string(selectedItem->description) : "");
    cartName_->setText(selectedItem ? std::string(selectedItem->title) : "");
}

void EnhancementDetailViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // Applied again after each layout, so the gradient follows the card's current size.
    if (mainCartView_) applyCardGradient(*mainCartView_);
}

void EnhancementDetailViewController::updateFavoriteButton() {
    // A missing flag counts as not favourite.
    const bool on = selectedItem && selectedItem->isFavorite.value_or(false);
    const char* name =
        isPad() ? (on ? "like-btn-true-ipad" : "like-btn-false-ipad") : (on ? "like-btn-true" : "like-btn-false");
    favButtonView_->setBackgroundImage(Image::named(name));
}

// ---- Preview picture

void EnhancementDetailViewController::loadPreviewImage() {
    // Both the item and its category are needed to build the preview's path.
    if (!selectedItem || !screenType) return;
    // Category and id are copied, because the completion may run after the screen, and
    // selectedItem, are gone.
    const EnhancementDetailScreenTypeEnum category = *screenType;
    const std::string id(selectedItem->id);
    std::weak_ptr<EnhancementDetailViewController> weak = weakSelf();
    DropBoxFileManagementController::shared().downloadPreviewImage(
        itemFilePath(category, std::string_view(selectedItem->image)), [weak, category, id](std::optional<Data> bytes) {
            // No bytes, or bytes that do not decode, mark the attempt as failed on the main
            // thread, so a later network change can retry it.
            ImagePtr image = bytes ? Image::fromData(*bytes) : nullptr;
            if (!image) {
                DispatchQueue::main().async([weak] {
                    if (auto screen = weak.lock()) screen->isImageLoadingFailed = true;
                });
                return;
            }
            DispatchQueue::main().async([weak, image] {
                if (auto screen = weak.lock()) {
                    screen->carImage_->setImage(image);
                    screen->isImageLoadingFailed = false;
                }
            });
            // The store is only updated while the screen still exists; the check runs on the
            // completion thread, so any reference it takes is released on the main thread.
            if (stillExists(weak)) itemStoreService(category).updateImageData(id, *bytes, [] {});
        });
}

void EnhancementDetailViewController::handleNetworkStatusChangeWithNotification(const Notification&) {
    // Retries only when observation is on, the network is up, no picture is shown and the last
    // attempt failed.
    if (isObservingNetworkStatus && isNetworkAccessible() && !carImage_->image() && isImageLoadingFailed)
        loadPreviewImage();
}

// ---- Buttons

void EnhancementDetailViewController::backButtonTapped() {
    // The current flag is reported on leaving, even when it was never toggled.
    if (onFavoriteStatusChangeCallback)
        onFavoriteStatusChangeCallback(selectedItem && selectedItem->isFavorite.value_or(false));
    dismiss(true);
}

void EnhancementDetailViewController::favButtonTapped() {
    if (!selectedItem) return;
    // A flipped copy is written to the store, then replaces selectedItem, so the shown and stored
    // flags agree; without a category only the screen's copy changes.
    MainStruct item = *selectedItem;
    const bool favorite = !item.isFavorite.value_or(false);
    item.isFavorite = favorite;
    if (screenType) itemStoreService(*screenType).setFavorite(std::string(item.id), favorite);
    selectedItem = std::move(item);
    updateFavoriteButton();
    if (onFavoriteStatusChangeCallback) onFavoriteStatusChangeCallback(favorite);
}

// ---- Download

void EnhancementDetailViewController::showDownloadState(CommonBasiclyButtonButtonType state) {
    // Inside the cross-dissolve the button takes the new state, its own timer is stopped and
    // dropped, and its look is redrawn.
    DownloadStatecButton& button = *downloadStatesButton_;
    View::transition(downloadStatesButton_, kButtonTransitionSeconds, AnimationOptions::transitionCrossDissolve,
                     [&button, state] {
                         button.btnType = state;
                         if (button.timer) button.timer->invalidate();
                         button.timer.reset();
                         button.updateAppearance();
                     });
}

void EnhancementDetailViewController::downloadButtonTapped() {
    // Both buttons stay off until finishDownload, so the download cannot be started twice and the
    // screen cannot be left mid-download.
    downloadStatesButton_->setUserInteractionEnabled(false);
    bckBtn_->setUserInteractionEnabled(false);
    showDownloadState(CommonBasiclyButtonButtonType::downloading);
    startDownload();
}

void EnhancementDetailViewController::startDownload() {
    // Offline, or without an item or category, it fails at once through finishDownload, which also
    // turns the buttons back on.
    if (!isNetworkAccessible() || !selectedItem || !screenType) {
        finishDownload(CommonBasiclyButtonButtonType::failed);
        return;
    }
    // Preview retries pause here and resume 5 s after an archive has arrived; that happens on the
    // arrival path below.
    isObservingNetworkStatus = false;
    // Copied at the tap, so a later change to selectedItem cannot change which name is written.
    const std::string file(selectedItem->file);
    std::weak_ptr<EnhancementDetailViewController> weak = weakSelf();
    DropBoxFileManagementController::shared().downloadArchive(
        itemFilePath(*screenType, file), [weak, file](std::optional<Data> bytes) {
            // An empty file is no add-on archive: it fails as a download without bytes does,
            // rather than being saved and shared as one.
            const bool arrived = bytes.has_value() && !bytes->empty();
            // On success the main thread only logs; the button stays in its downloading state
            // until the share sheet ends or the write fails.
            DispatchQueue::main().async([weak, arrived] {
                if (arrived) {
                    log("success download");
                } else if (auto screen = weak.lock()) {
                    screen->finishDownload(CommonBasiclyButtonButtonType::failed);
                }
            });
            if (!arrived) {
                log("Failed to download file. Try later.");
                return;
            }
            log("success");
            // The archive is written on this completion thread, not the main thread.
            if (stillExists(weak)) shareDownloadedFile(weak, file, *bytes);
            // Scheduled only after an archive arrived.
            DispatchQueue::main().asyncAfter(seconds(kObservingRestoreSeconds), [weak] {
                if (auto screen = weak.lock()) screen->isObservingNetworkStatus = true;
            });
        });
}

void EnhancementDetailViewController::shareDownloadedFile(const std::weak_ptr<EnhancementDetailViewController>& weak,
                                                          const std::string& file, const Data& bytes) {
    // Runs on the caller's thread; only the outcome is sent to the main queue.
    auto written = DownloadedArchiveFile::write(file, bytes);
    if (auto* error = std::get_if<Error>(&written)) {
        log("Error writing file to temporary directory: " + error->description());
        DispatchQueue::main().async([weak] {
            if (auto screen = weak.lock()) screen->finishDownload(CommonBasiclyButtonButtonType::failed);
        });
        return;
    }
    DispatchQueue::main().async([weak, path = std::get<std::filesystem::path>(written)] {
        if (auto screen = weak.lock()) screen->presentShareSheet(path);
    });
}

void EnhancementDetailViewController::presentShareSheet(const std::filesystem::path& file) {
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::filesystem::path>{file});
    std::weak_ptr<EnhancementDetailViewController> weak = weakSelf();
    // A completed share shows success; a cancelled one shows failure.
    sheet->completionWithItemsHandler = [weak](std::optional<ActivityType>, bool completed) {
        if (auto screen = weak.lock())
            screen->finishDownload(completed ? CommonBasiclyButtonButtonType::successful
                                             : CommonBasiclyButtonButtonType::failed);
    };
    // On a tablet the sheet shows as a popover anchored at the view's centre with no arrow: bounds
    // of 768×1024 give the source point (384, 512).
    if (isPad()) {
        sheet->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
        if (auto* popover = sheet->popoverPresentationController()) {
            const Rect bounds = view()->bounds();
            popover->sourceView = view();
            popover->sourceRect = Rect{bounds.midX(), bounds.midY(), 0, 0};
            popover->permittedArrowDirections = 0;
        }
    }
    present(sheet, true);
}

void EnhancementDetailViewController::finishDownload(CommonBasiclyButtonButtonType state) {
    showDownloadState(state);
    bckBtn_->setUserInteractionEnabled(true);
    downloadStatesButton_->setUserInteractionEnabled(true);
    // Only successful and failed are final; the ready state shows and stops there.
    if (state != CommonBasiclyButtonButtonType::successful && state != CommonBasiclyButtonButtonType::failed) return;
    // Any earlier timer is stopped, so at most one return is pending.
    if (downloadStatusTimer) downloadStatusTimer->invalidate();
    std::weak_ptr<EnhancementDetailViewController> weak = weakSelf();
    // A one-shot 7 s timer. While offline it calls finishDownload(failed), which schedules
    // another, so it checks every 7 s until it can show the ready state.
    downloadStatusTimer = Timer::scheduledTimer(seconds(kDownloadStatusSeconds), Timer::Repeats::no, [weak](Timer&) {
        if (auto screen = weak.lock())
            screen->finishDownload(isNetworkAccessible() ? CommonBasiclyButtonButtonType::common
                                                         : CommonBasiclyButtonButtonType::failed);
    });
}

}  // namespace velmora
