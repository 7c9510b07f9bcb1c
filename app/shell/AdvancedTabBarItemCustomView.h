#pragma once
// One item of the tab bar: an icon over a title, centred. The icon shows the default image
// until the bar marks the item selected; the bar also sets the tint and title colours. A tap
// anywhere on the item calls onItemTapped.
//
// Sizes and fonts follow the device idiom (tablet: pad; phone: every other idiom): icon 48 / 24
// points square, title "TitilliumWeb-Regular" 28 / the system font 12, shrunk to fit the item's
// width down to one tenth. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace velmora {

class AdvancedTabBarItemCustomView : public platform::View {
public:
    AdvancedTabBarItemCustomView(std::string title, platform::ImagePtr defaultImage, platform::ImagePtr selectedImage);

    platform::ImageView& iconImageView() const { return *iconImageView_; }
    platform::Label& descriptionLabel() const { return *descriptionLabel_; }
    const platform::ImagePtr& defaultImage() const { return defaultImage_; }
    const platform::ImagePtr& selectedImage() const { return selectedImage_; }

    bool isCurrentlySelected = false;
    std::function<void()> onItemTapped;

    // The tap handler: calls onItemTapped when it is set.
    void processUserTapGestureEventAndRespond();

private:
    platform::ImagePtr defaultImage_;
    platform::ImagePtr selectedImage_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::Label> descriptionLabel_;
};

}  // namespace velmora
