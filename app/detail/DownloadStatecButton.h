#pragma once
// The detail screen's download button: an icon and an upper-case text for one of four states,
// ready (common), downloading (the text followed by dots that cycle every 0.3 s), downloaded
// (successful) and failed. The button only shows a state: its owner sets btnType, invalidates
// and clears timer, then calls updateAppearance(); the owner also adds the tap target.
//
// The dot timer holds the button weakly and does nothing once it is gone. Main thread only.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/StackView.h"

namespace velmora {

enum class CommonBasiclyButtonButtonType { common, successful, failed, downloading };

class DownloadStatecButton : public platform::Button {
public:
    explicit DownloadStatecButton(const platform::Rect& frame = {});
    ~DownloadStatecButton() override;

    CommonBasiclyButtonButtonType btnType = CommonBasiclyButtonButtonType::common;
    // The repeating dot timer; present only in `downloading`.
    std::shared_ptr<platform::Timer> timer;

    platform::ImageView& buttonIcon() { return *buttonIcon_; }
    platform::Label& label() { return *label_; }
    platform::StackView& stackView() { return *stackView_; }

    // Shows btnType: text, colours, border and icon; entering `downloading` starts the dots.
    void updateAppearance();

    void updateConstraints() override;

private:
    void startDots();

    std::shared_ptr<platform::ImageView> buttonIcon_;
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::StackView> stackView_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
