#pragma once
// LoadIndicatorImageView: an image view that shows a spinning activity indicator, centred, for
// as long as it holds no image. Setting an image stops and hides the indicator; setting none
// starts it. A new view's indicator is not running. Used for the catalog card's picture and
// the detail screen's picture. Main thread only.
#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"

namespace velmora {

class LoadIndicatorImageView : public platform::ImageView {
public:
    explicit LoadIndicatorImageView(const platform::Rect& frame = {});

    // Large style on tablet, medium on phone; colour primaryText; a square of 70 / 50.
    platform::ActivityIndicatorView& activityIndicator() { return *activityIndicator_; }

    void setImage(platform::ImagePtr image) override;
    void updateConstraints() override;

private:
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
