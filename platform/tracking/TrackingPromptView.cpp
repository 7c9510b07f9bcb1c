/*
 * Builds the full-window prompt: a dimmed backdrop holding a centred panel with the question, the
 * usage text and two buttons. A tap on either button goes through choose(), which takes the view
 * off screen and then hands the answer to the callback given at construction.
 */
#include "platform/tracking/TrackingPromptView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Builds one choice button in the panel's colours. `bold` only picks the accessibility identifier:
// "tracking-allow" when true, "tracking-deny" otherwise.
std::shared_ptr<Button> choice(const char* title, const Rect& frame, bool bold) {
    auto button = View::make<Button>(ButtonType::system, frame);
    button->setTitle(std::string(title));
    button->setTitleColor(Color::systemBlue());
    button->setBackgroundColor(Color::white(0.97));
    if (bold)
        button->setAccessibilityIdentifier("tracking-allow");
    else
        button->setAccessibilityIdentifier("tracking-deny");
    return button;
}

}  // namespace

TrackingPromptView::TrackingPromptView(const Rect& windowBounds, const std::string& appName,
                                       const std::string& usageText, std::function<void(bool)> answer)
    : View(windowBounds), answer_(std::move(answer)) {
    setBackgroundColor(Color::black().withAlphaComponent(0.4));
    setAccessibilityIdentifier("tracking-prompt");
    // The panel is at most 300 wide and keeps at least 20 on each side. A 390-wide window gives
    // 300 at x 45, and a 320-wide one gives 280 at x 20. The labels keep 16 on each side, hence
    // width - 32.
    const double width = std::min(300.0, windowBounds.size.width - 40);
    const double textWidth = width - 32;
    panel_ =
        View::make<View>(Rect{(windowBounds.size.width - width) / 2, windowBounds.size.height / 2 - 150, width, 300});
    panel_->setBackgroundColor(Color::white(0.95));
    panel_->layer().setCornerRadius(14);
    panel_->setClipsToBounds(true);

    question_ = View::make<Label>(Rect{16, 18, textWidth, 88});
    question_->setNumberOfLines(0);
    question_->setTextAlignment(TextAlignment::center);
    question_->setFont(Font::boldSystemFont(17));
    question_->setText("Allow \"" + appName + "\" to track your activity across other companies' apps and websites?");
    usage_ = View::make<Label>(Rect{16, 110, textWidth, 84});
    usage_->setNumberOfLines(0);
    usage_->setTextAlignment(TextAlignment::center);
    usage_->setFont(Font::systemFont(13));
    usage_->setText(usageText);
    // Deny spans 204 to 251.5 and Allow starts at 252, so a half-point strip of the panel's own
    // background shows between them as a divider.
    deny_ = choice(kDenyTitle, Rect{0, 204, width, 47.5}, false);
    allow_ = choice(kAllowTitle, Rect{0, 252, width, 48}, true);
    // The buttons belong to this view, so their actions never outlive it.
    deny_->addAction([this](Control&) { choose(false); }, ControlEvent::touchUpInside);
    allow_->addAction([this](Control&) { choose(true); }, ControlEvent::touchUpInside);
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{question_, usage_, deny_, allow_})
        panel_->addSubview(view);
    addSubview(panel_);
}

void TrackingPromptView::choose(bool allow) {
    // Called from a button of this view: the view (and the button) must outlive the button's
    // action, so the last reference is let go from the main queue.
    auto keep = self();
    removeFromSuperview();
    RunLoop::main().post([keep] {});
    // The view is already removed when the callback runs, so the callback finds the prompt gone.
    if (auto answer = std::move(answer_)) answer(allow);
}

}  // namespace platform
