#pragma once
// The app's main screen once the loading screen hands over: five screens kept for the life of
// the controller (the catalog of mods, cars, tracks and maps, and the server list) and a bar of
// its own drawing in place of the platform's (hidden): five AdvancedTabBarItemCustomView items
// on a dark blur along the bottom, always left to right in tab order. Tab 0 (mods) comes
// first. The child screens keep their last rows clear of the bar themselves (bottom insets).
//
// Bar height 136 / 92 points (tablet / phone). Selected item: selected icon, accentPurple;
// the others: default icon, inactiveGrey. Main thread only.
#include <memory>
#include <vector>

#include "app/shell/AdvancedTabBarItemCustomView.h"
#include "platform/ui/kit/TabBarController.h"

namespace velmora {

class GenAdvancedCustomTabBarControllerImplementation : public platform::TabBarController {
public:
    static constexpr std::size_t kTabCount = 5;

    const std::shared_ptr<platform::View>& customTabBarContainerView() const { return customTabBarContainerView_; }
    const std::vector<std::shared_ptr<AdvancedTabBarItemCustomView>>& customTabBarItemViews() const {
        return customTabBarItemViews_;
    }

    void viewDidLoad() override;

    void buildCustomTabBar();
    // Shows tab `index` at once and redraws every item.
    void selectTab(std::size_t index);
    void updateTabItems(std::size_t selectedIndex);

private:
    std::shared_ptr<platform::View> customTabBarContainerView_;
    std::vector<std::shared_ptr<AdvancedTabBarItemCustomView>> customTabBarItemViews_;
};

}  // namespace velmora
