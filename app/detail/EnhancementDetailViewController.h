#pragma once
// The item detail screen: one catalog item's picture, title and description, its favourite
// button and the download button. A download fetches the item's archive through the shared
// Dropbox controller, writes it into the app's own archive folder (DownloadedArchiveFile) and
// hands the file to the share sheet; the button shows the outcome and returns to its ready
// state 7.0 s later when the network is there (else it shows the failure again and checks
// every 7.0 s).
//
// The presenter sets selectedItem, screenType and onFavoriteStatusChangeCallback before the
// view loads and presents the screen full screen; the back button dismisses it. The screen
// reads the shared connectivity monitor and observes its "networkStatusChanged" notification
// (held weakly: it ends with the screen); the favourite flag is written through the category's
// store, and a downloaded preview is written back to it.
//
// Make with std::make_shared. Main thread only, except what the download and preview
// completions do on the HTTP loader's queue (store writes, the archive file). Timers and
// completions hold the screen weakly and do nothing once it is gone.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/catalog/LoadIndicatorImageView.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/MainStruct.h"
#include "app/detail/DownloadStatecButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/TextView.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

class EnhancementDetailViewController : public platform::ViewController {
public:
    EnhancementDetailViewController();
    ~EnhancementDetailViewController() override;

    // The item shown; replaced by the updated copy after each favourite toggle.
    std::optional<MainStruct> selectedItem;
    // Called with the item's favourite flag after each toggle and when the user leaves.
    std::function<void(bool)> onFavoriteStatusChangeCallback;
    // The item's category: its Dropbox folder, title and store.
    std::optional<EnhancementDetailScreenTypeEnum> screenType;
    // While false, network-status notifications do not restart the preview download.
    bool isObservingNetworkStatus = true;
    // Returns the download button from a final state.
    std::shared_ptr<platform::Timer> downloadStatusTimer;
    // The last preview download ended without a usable picture.
    bool isImageLoadingFailed = false;

    // Views, made when the view loads.
    platform::Button& bckBtn() { return *bckBtn_; }
    platform::Label& titleOfCollectionLabel() { return *titleOfCollectionLabel_; }
    platform::View& topBarDetailView() { return *topBarDetailView_; }
    LoadIndicatorImageView& carImage() { return *carImage_; }
    platform::Label& cartName() { return *cartName_; }
    platform::TextView& cartDescrip() { return *cartDescrip_; }
    platform::Button& favButtonView() { return *favButtonView_; }
    platform::View& mainCartView() { return *mainCartView_; }
    DownloadStatecButton& downloadStatesButton() { return *downloadStatesButton_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void handleNetworkStatusChangeWithNotification(const platform::Notification& notification);
    void backButtonTapped();
    void favButtonTapped();
    void downloadButtonTapped();

    void loadPreviewImage();
    // Shows `state` on the download button (a 0.3 s cross-dissolve), makes both buttons
    // tappable again and, for a final state, schedules the return 7.0 s later.
    void finishDownload(CommonBasiclyButtonButtonType state);

    static constexpr double kButtonTransitionSeconds = 0.3;
    static constexpr double kDownloadStatusSeconds = 7.0;
    static constexpr double kObservingRestoreSeconds = 5.0;

private:
    void buildTopBar();
    void buildCard();
    void updateFavoriteButton();
    void showDownloadState(CommonBasiclyButtonButtonType state);
    void startDownload();
    // Runs on the download's completion thread; `file` is the item's `file` value at the tap.
    static void shareDownloadedFile(const std::weak_ptr<EnhancementDetailViewController>& weak, const std::string& file,
                                    const platform::Data& bytes);
    void presentShareSheet(const std::filesystem::path& file);
    std::weak_ptr<EnhancementDetailViewController> weakSelf();

    std::shared_ptr<platform::Button> bckBtn_;
    std::shared_ptr<platform::Label> titleOfCollectionLabel_;
    std::shared_ptr<platform::View> topBarDetailView_;
    std::shared_ptr<LoadIndicatorImageView> carImage_;
    std::shared_ptr<platform::Label> cartName_;
    std::shared_ptr<platform::TextView> cartDescrip_;
    std::shared_ptr<platform::Button> favButtonView_;
    std::shared_ptr<platform::View> mainCartView_;
    std::shared_ptr<DownloadStatecButton> downloadStatesButton_;
};

}  // namespace velmora
