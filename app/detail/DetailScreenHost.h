#pragma once
// Shows the detail screen of one item by itself (the velmora program's "--screen detail"):
// reads the item from its category's store, first loading the category's content document
// when the store does not hold it (as the catalog screen does on a first launch, once the
// Dropbox session has a client), and presents EnhancementDetailViewController over itself in
// full-screen style, as the catalog screen does. Once the back button closed it, the host says
// what the screen reported ("Favourite: yes" or "Favourite: no") and "Open again" opens it anew
// from the store.
//
// Make with std::make_shared. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/MainStruct.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

class DetailScreenHost : public platform::ViewController {
public:
    DetailScreenHost(EnhancementDetailScreenTypeEnum category, std::string itemId);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Tries again while the item is not there: each connectivity poll.
    void handleNetworkStatusChange(const platform::Notification& notification);
    void openAgainTapped();

private:
    enum class Phase { waitingForItem, loading, notInCatalog, shown };
    std::optional<MainStruct> storedItem() const;
    void openWhenReady();
    void loadCategory();
    void openDetail(const MainStruct& item);
    void showStatus(const std::string& text, bool busy);

    const EnhancementDetailScreenTypeEnum category_;
    const std::string itemId_;
    Phase phase_ = Phase::waitingForItem;
    std::shared_ptr<platform::Label> status_;
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    std::shared_ptr<platform::Button> openAgain_;
};

}  // namespace velmora
