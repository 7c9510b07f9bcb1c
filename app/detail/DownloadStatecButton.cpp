/*
 * Implements the detail screen's four-state download button. The constructor builds a
 * non-interactive stack of icon and label, then shows the initial state. updateAppearance maps
 * btnType to text, colours, border and icon. Entering downloading calls startDots, which runs a
 * repeating 0.3 s timer. That timer rewrites the label through a weak reference to the button.
 * Constraints are made once, in the first updateConstraints pass.
 */
#include "app/detail/DownloadStatecButton.h"

#include <glib.h>

#include <string>

#include "app/shell/AppColors.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {
bool isPad() { return Device::current().isPad(); }

// The localized text of `key` in upper case (Unicode case mapping).
std::string upperCased(std::string_view key) {
    // g_utf8_strup returns a newly allocated string. unique_ptr frees it with g_free, and a null
    // result falls back to the original localized text.
    std::string text = localizedString(key);
    std::unique_ptr<gchar, void (*)(gpointer)> upper(g_utf8_strup(text.c_str(), -1), g_free);
    return upper ? std::string(upper.get()) : text;
}
}  // namespace

DownloadStatecButton::DownloadStatecButton(const Rect& frame) : Button(ButtonType::custom, frame) {
    bool pad = isPad();
    setAccessibilityIdentifier("detail.downloadButton");
    // No button title; the label in the stack shows the text.
    setTitle(std::nullopt);
    // Rounded corners of 48 points on iPad and 28 otherwise.
    layer().setCornerRadius(pad ? 48 : 28);
    setBackgroundColor(Color::clear());
    setTranslatesAutoresizingMaskIntoConstraints(false);

    buttonIcon_ = View::make<ImageView>();
    buttonIcon_->setContentMode(ContentMode::scaleAspectFit);
    // The icon, label and stack take no touches, so taps reach the button itself.
    buttonIcon_->setUserInteractionEnabled(false);
    label_ = View::make<Label>();
    label_->setUserInteractionEnabled(false);
    label_->setFont(Font::named("TitilliumWeb-SemiBold", pad ? 40 : 22));
    label_->setTextColor(primaryText());

    stackView_ = View::make<StackView>(std::vector<std::shared_ptr<View>>{buttonIcon_, label_});
    stackView_->setAxis(LayoutConstraintAxis::horizontal);
    stackView_->setSpacing(4);
    stackView_->setDistribution(StackViewDistribution::fill);
    stackView_->setAlignment(StackViewAlignment::center);
    stackView_->setUserInteractionEnabled(false);
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(stackView_);

    // Shows the default `common` state from the start.
    updateAppearance();
}

DownloadStatecButton::~DownloadStatecButton() {
    // Stops a running dot timer so it does not keep firing after the button is gone.
    if (timer) timer->invalidate();
}

void DownloadStatecButton::updateAppearance() {
    bool pad = isPad();
    switch (btnType) {
    case CommonBasiclyButtonButtonType::common:
        label_->setText(upperCased("GetTM"));
        setBackgroundColor(accentPurple());
        layer().setBorderWidth(0);
        label_->setTextColor(primaryText());
        buttonIcon_->setImage(Image::named(pad ? "getMods-ipad" : "getMods"));
        break;
    case CommonBasiclyButtonButtonType::downloading:
        // Three dots show until the first timer tick replaces them.
        label_->setText(upperCased("DownStart") + "...");
        setBackgroundColor(accentPurple());
        layer().setBorderWidth(0);
        label_->setTextColor(primaryText());
        // No icon in this state, only the animated text.
        buttonIcon_->setImage(nullptr);
        startDots();
        break;
    case CommonBasiclyButtonButtonType::successful:
        label_->setText(upperCased("DownSuc"));
        // The finished states are outlined: a clear background with a border in the state's
        // colour.
        setBackgroundColor(Color::clear());
        layer().setBorderWidth(1);
        layer().setBorderColor(successGreen());
        label_->setTextColor(successGreen());
        buttonIcon_->setImage(Image::named(pad ? "btn-success-ipad" : "btn-success"));
        break;
    case CommonBasiclyButtonButtonType::failed:
        label_->setText(upperCased("DownErr"));
        setBackgroundColor(Color::clear());
        layer().setBorderWidth(1);
        layer().setBorderColor(failureRed());
        label_->setTextColor(failureRed());
        buttonIcon_->setImage(Image::named(pad ? "btn-error-ipad" : "btn-error"));
        break;
    }
}

void DownloadStatecButton::startDots() {
    // At most one dot timer runs, even when an owner forgets to stop the last one.
    if (timer) timer->invalidate();
    // Weak, so the repeating timer does not keep the button alive.
    std::weak_ptr<DownloadStatecButton> weak = selfAs<DownloadStatecButton>();
    // The counter lives on the heap because the lambda's captures are copies; it keeps its value
    // across ticks.
    auto counter = std::make_shared<int>(0);
    timer = Timer::scheduledTimer(seconds(0.3), Timer::Repeats::yes, [weak, counter](Timer&) {
        auto button = weak.lock();
        if (!button) return;
        *counter = (*counter + 1) % 4;
        // The counter runs 1, 2, 3, 0, so the text shows 1, 2, 3 and then no dots, repeating every
        // 1.2 s.
        button->label_->setText(upperCased("DownStart") + std::string(static_cast<std::size_t>(*counter), '.'));
    });
}

// Constraints keep their views weakly, so they are made once the button is owned.
void DownloadStatecButton::updateConstraints() {
    // The flag means the constraints are activated only once, however often the layout pass calls
    // this.
    if (!constraintsMade_) {
        constraintsMade_ = true;
        bool pad = isPad();
        double icon = pad ? 48 : 24;
        LayoutConstraint::activate({
            heightAnchor().constraintEqualToConstant(pad ? 96 : 56),
            stackView_->centerXAnchor().constraintEqualTo(centerXAnchor()),
            stackView_->centerYAnchor().constraintEqualTo(centerYAnchor()),
            buttonIcon_->widthAnchor().constraintEqualToConstant(icon),
            buttonIcon_->heightAnchor().constraintEqualToConstant(icon),
        });
    }
    // The base call is still required after adding custom constraints.
    Button::updateConstraints();
}

}  // namespace velmora
