#pragma once
// The no-internet alert: a full-window overlay that shows the "background" picture over the
// whole window and, centred on it, a box with the no-Wi-Fi picture, the "NoIntConntection"
// text and an "OK" button. "OK" fades the alert out over 0.3 s and removes it; the tap
// closure runs at once. Nothing else removes it. Sizes and fonts follow the device idiom
// (tablet: pad; phone: every other idiom).
//
// Made with make() (no arguments, an empty frame); the creator pins it to the four edges of its
// host view. Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/kit/Button.h"

namespace velmora {

class NoInternetConnectionErrorAlertView : public platform::View {
public:
    static std::shared_ptr<NoInternetConnectionErrorAlertView> make();
    NoInternetConnectionErrorAlertView();

    std::function<void()> onErrInternetAlertButtonTapped;

    platform::View& mainContentContainer() const { return *mainContentContainer_; }
    platform::ImageView& internetStatusImage() const { return *internetStatusImage_; }
    platform::Label& connectionLabelStatuc() const { return *connectionLabelStatuc_; }
    platform::Button& confirmationButton() const { return *confirmationButton_; }

    void confirmationButtonAction();

    void updateConstraints() override;
    // Refits the button's card gradient to its size after the platform's own layout.
    void layoutSubviews() override;

    static constexpr double kFadeDuration = 0.3;

private:
    bool constrained_ = false;
    std::shared_ptr<platform::ImageView> backgroundImage_;
    std::shared_ptr<platform::View> mainContentContainer_;
    std::shared_ptr<platform::ImageView> internetStatusImage_;
    std::shared_ptr<platform::Label> connectionLabelStatuc_;
    std::shared_ptr<platform::Button> confirmationButton_;
};

}  // namespace velmora
