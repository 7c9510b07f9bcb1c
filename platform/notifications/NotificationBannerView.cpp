/*
 * Builds the banner as one control holding four fixed-position labels: the app name, the bold
 * title, the subtitle and the body, on a rounded light panel.
 */
#include "platform/notifications/NotificationBannerView.h"

namespace platform {

NotificationBannerView::NotificationBannerView(const Rect& windowBounds, double safeTop, Content content)
    : Control(Rect{8, safeTop + 8, windowBounds.size.width - 16, kHeight}), content_(std::move(content)) {
    setBackgroundColor(Color::white(0.97, 0.98));
    layer().setCornerRadius(14);
    layer().setBorderWidth(0.5);
    layer().setBorderColor(Color::white(0.75));
    setAccessibilityIdentifier("notification-banner");
    setAccessibilityLabel(content_.title);
    const double width = frame().size.width - 28;

    app_ = View::make<Label>(Rect{14, 8, width, 16});
    app_->setFont(Font::systemFont(12, FontWeight::semibold));
    app_->setTextColor(Color::gray());
    app_->setText(content_.appName);
    title_ = View::make<Label>(Rect{14, 26, width, 20});
    title_->setFont(Font::boldSystemFont(15));
    title_->setTextColor(Color::black());
    title_->setText(content_.title);
    subtitle_ = View::make<Label>(Rect{14, 46, width, 18});
    subtitle_->setFont(Font::systemFont(14, FontWeight::semibold));
    subtitle_->setTextColor(Color::black());
    subtitle_->setText(content_.subtitle);
    // With no subtitle the body moves up into its place, and the empty subtitle label is still
    // added.
    body_ = View::make<Label>(Rect{14, content_.subtitle.empty() ? 46.0 : 64.0, width, 18});
    body_->setFont(Font::systemFont(14));
    body_->setTextColor(Color::white(0.2));
    body_->setText(content_.body);
    for (const auto& label : {app_, title_, subtitle_, body_}) {
        // Labels ignore touches, so a tap anywhere reaches the control's action.
        label->setUserInteractionEnabled(false);
        addSubview(label);
    }
}

}  // namespace platform
