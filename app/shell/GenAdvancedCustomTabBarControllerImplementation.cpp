/*
 * Builds the shell's tab controller. viewDidLoad fills it with four catalog screens and the server
 * list, hides the platform bar, and lays a custom bar over the bottom of the root view. Each item
 * of that bar calls selectTab with its own index; selectTab switches the shown child and then
 * recolours every item through updateTabItems. Item i and kTabItems row i line up with child i.
 * buildCustomTabBar needs view() loaded, and places the container by the root frame of that
 * moment.
 */
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"

#include <string_view>

#include "app/catalog/CatalogScreenApp.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/shell/AppColors.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/kit/StackView.h"

namespace velmora {

using namespace platform;

namespace {

// One row of the bar: the key passed to localizedString for the title, and the icon stem that
// tabIcon extends into image names.
struct TabItem {
    std::string_view titleKey;
    std::string_view icon;  // "<icon>-false" and "<icon>-true", with "-ipad" on tablet
};

// Row i must describe the i-th child set in viewDidLoad, because a tap on item i selects child i;
// more rows than kTabCount fail to compile.
constexpr TabItem kTabItems[GenAdvancedCustomTabBarControllerImplementation::kTabCount] = {
    {"Mops", "tb-rockect"}, {"Cars", "tb-car"},         {"Tracks", "tb-route"},
    {"Maps", "tb-globe"},   {"Servers", "tb-database"},
};

// Builds the asset name from the stem: stem "tb-car", selected, on tablet gives
// "tb-car-true-ipad"; not selected on phone gives "tb-car-false".
ImagePtr tabIcon(std::string_view icon, bool selected, bool pad) {
    std::string name(icon);
    name += selected ? "-true" : "-false";
    if (pad) name += "-ipad";
    return Image::named(name);
}

}  // namespace

void GenAdvancedCustomTabBarControllerImplementation::viewDidLoad() {
    TabBarController::viewDidLoad();
    // The platform bar is hidden rather than removed, because the base controller still holds the
    // children and the selection that setSelectedIndex changes.
    tabBar()->setHidden(true);

    std::vector<std::shared_ptr<ViewController>> screens;
    // Order matches kTabItems rows 0 to 3; the server list pushed next is row 4.
    for (auto category : {EnhancementDetailScreenTypeEnum::mops, EnhancementDetailScreenTypeEnum::cars,
                          EnhancementDetailScreenTypeEnum::tracks, EnhancementDetailScreenTypeEnum::сartographic}) {
        screens.push_back(makeCatalogScreen(category));
    }
    screens.push_back(std::make_shared<ServerCollectionScreenView>());
    setViewControllers(std::move(screens));

    buildCustomTabBar();
    // buildCustomTabBar has already painted by selectedIndex(); this selects child 0 and paints
    // item 0 as selected.
    setSelectedIndex(0);
    updateTabItems(0);
}

void GenAdvancedCustomTabBarControllerImplementation::buildCustomTabBar() {
    const bool pad = Device::current().isPad();
    View& root = *view();
    const double height = pad ? 136 : 92;
    const Rect rootFrame = root.frame();

    // A root 844 points high on a phone gives y = 844 - 92 = 752, so the bar sits flush with the
    // bottom edge.
    customTabBarContainerView_ = View::make<View>(Rect{0, rootFrame.height() - height, rootFrame.width(), height});
    customTabBarContainerView_->setBackgroundColor(Color::clear());
    customTabBarContainerView_->setSemanticContentAttribute(SemanticContentAttribute::forceLeftToRight);
    customTabBarContainerView_->setAccessibilityIdentifier("tabBar");

    auto blur = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    blur->setFrame(customTabBarContainerView_->bounds());
    blur->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // Index 0 keeps the blur beneath the stack that is added afterwards.
    customTabBarContainerView_->insertSubview(blur, 0);

    // Cleared so the list holds only this call's items, which the tap closures and updateTabItems
    // index into.
    customTabBarItemViews_.clear();
    for (std::size_t i = 0; i < kTabCount; ++i) {
        const TabItem& tab = kTabItems[i];
        auto item = View::make<AdvancedTabBarItemCustomView>(
            localizedString(tab.titleKey), tabIcon(tab.icon, false, pad), tabIcon(tab.icon, true, pad));
        item->setAccessibilityIdentifier("tabBar.item" + std::to_string(i));
        customTabBarItemViews_.push_back(std::move(item));
    }

    auto stack = View::make<StackView>(
        std::vector<std::shared_ptr<View>>(customTabBarItemViews_.begin(), customTabBarItemViews_.end()));
    stack->setAxis(LayoutConstraintAxis::horizontal);
    stack->setAlignment(StackViewAlignment::fill);
    stack->setDistribution(StackViewDistribution::fillEqually);
    stack->setSemanticContentAttribute(SemanticContentAttribute::forceLeftToRight);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    customTabBarContainerView_->addSubview(stack);

    View& bar = *customTabBarContainerView_;
    const double side = pad ? 48 : 16;
    // The stack fills the bar less the side inset and a 30-point bottom margin; on a phone that
    // leaves 92 - 30 = 62 points for the items.
    LayoutConstraint::activate({
        stack->leadingAnchor().constraintEqualTo(bar.leadingAnchor(), side),
        stack->trailingAnchor().constraintEqualTo(bar.trailingAnchor(), -side),
        stack->topAnchor().constraintEqualTo(bar.topAnchor()),
        stack->bottomAnchor().constraintEqualTo(bar.bottomAnchor(), -30),
    });

    root.addSubview(customTabBarContainerView_);

    for (std::size_t i = 0; i < customTabBarItemViews_.size(); ++i) {
        // Weak, because the item owns this closure and the controller owns the item; a strong
        // pointer would keep both alive. The cast holds because the pointer is this very object.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        customTabBarItemViews_[i]->onItemTapped = [weakSelf, i] {
            if (auto self = weakSelf.lock())
                static_cast<GenAdvancedCustomTabBarControllerImplementation&>(*self).selectTab(i);
        };
    }
    updateTabItems(selectedIndex());
}

void GenAdvancedCustomTabBarControllerImplementation::selectTab(std::size_t index) {
    setSelectedIndex(index);
    updateTabItems(index);
}

// Changes only the items' look; which child is shown is left to setSelectedIndex. An index past
// the last item leaves every item unselected.
void GenAdvancedCustomTabBarControllerImplementation::updateTabItems(std::size_t selectedIndex) {
    for (std::size_t i = 0; i < customTabBarItemViews_.size(); ++i) {
        auto& item = *customTabBarItemViews_[i];
        item.isCurrentlySelected = i == selectedIndex;
        const Color& colour = item.isCurrentlySelected ? accentPurple() : inactiveGrey();
        item.iconImageView().setImage(item.isCurrentlySelected ? item.selectedImage() : item.defaultImage());
        item.iconImageView().setTintColor(colour);
        item.descriptionLabel().setTextColor(colour);
    }
}

}  // namespace velmora
