#pragma once
// The banner the platform shows over the app's window for a notification: the app's name,
// the title in bold, the subtitle and the body, on a rounded light panel at the top of the
// window's safe area. A tap on it opens the notification. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/Control.h"

namespace platform {

class NotificationBannerView : public Control {
public:
    struct Content {
        std::string appName;
        std::string title;
        std::string subtitle;
        std::string body;
    };
    NotificationBannerView(const Rect& windowBounds, double safeTop, Content content);

    const Content& content() const { return content_; }
    static constexpr double kHeight = 92;

private:
    Content content_;
    std::shared_ptr<Label> app_, title_, subtitle_, body_;
};

}  // namespace platform
