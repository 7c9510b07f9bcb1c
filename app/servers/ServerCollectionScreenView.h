#pragma once
// The server list: one card (ServerCustomCell) per stored game server, in store order, in a
// one-column grid under a titled top bar. The list comes from the server store; while the store
// is empty the screen has the content loading service download the servers' document and merge
// it into the store, with a spinner running until servers arrive or the download fails. A
// card's copy button puts its address on the general pasteboard and shows the success icon
// until another card is copied or the card is handed out again.
//
// Made with std::make_shared (it hands itself to its grid and to closures weakly). Main thread
// only; outcomes of token attempts (dropBoxInitializationDidFinish) may arrive on any thread
// and are passed to the main queue.
#include <memory>
#include <optional>
#include <vector>

#include "app/data/ServerENT.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/remote/DropBoxInitializationDelegateHandler.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/IndexPath.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

class ServerCollectionScreenView : public platform::ViewController,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegateFlowLayout,
                                   public DropBoxInitializationDelegateHandler {
public:
    // Loads through the shared Dropbox controller.
    ServerCollectionScreenView();
    // Loads through `controller` (tools, tests), which must outlive the screen.
    explicit ServerCollectionScreenView(DropBoxFileManagementController& controller);

    const std::vector<ServerENT>& servers() const { return servers_; }
    platform::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
    const std::optional<platform::IndexPath>& lastCopiedIndexPath() const { return lastCopiedIndexPath_; }
    platform::View& topBarWithTitle();
    platform::CollectionView& collectionView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Shows the stored servers, or (store empty) starts the spinner and asks for the document.
    void loadServers();
    // Copies the address of the card at `indexPath` when it is on screen and shows the outcome
    // on its button; the card copied before gets the copy icon back.
    void copyServerAddress(const platform::IndexPath& indexPath);

    // Data source and flow-layout delegate.
    int numberOfItemsInSection(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::CollectionView& view,
                                                                const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItemAt(platform::CollectionView& view, platform::CollectionViewFlowLayout&,
                                                const platform::IndexPath&) override;
    std::optional<double> minimumLineSpacingForSectionAt(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                                                         int) override;

    // Any outcome of a token attempt loads the list again (on the main queue).
    void dropBoxInitializationDidFinish(bool success) override;

private:
    void showServers(std::vector<ServerENT> servers);
    std::weak_ptr<ServerCollectionScreenView> weakScreen();

    DropBoxFileManagementController& controller_;
    std::vector<ServerENT> servers_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::optional<platform::IndexPath> lastCopiedIndexPath_;
    std::shared_ptr<platform::View> topBarWithTitle_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    // A document request is under way; further loads wait for its outcome instead of asking again.
    bool fetchInFlight_ = false;
};

}  // namespace velmora
