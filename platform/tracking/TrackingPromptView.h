#pragma once
// The system's tracking prompt: a dimmed backdrop over the whole window that takes every touch
// (the app behind cannot be used while it shows), and a panel with the question, the app's
// usage text and two choices, "Ask App Not to Track" and "Allow". Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"

namespace platform {

class TrackingPromptView : public View {
public:
    // `answer` gets true for "Allow"; the view removes itself first.
    TrackingPromptView(const Rect& windowBounds, const std::string& appName, const std::string& usageText,
                       std::function<void(bool allow)> answer);

    void choose(bool allow);

    static constexpr const char* kAllowTitle = "Allow";
    static constexpr const char* kDenyTitle = "Ask App Not to Track";

private:
    std::function<void(bool)> answer_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> question_, usage_;
    std::shared_ptr<Button> deny_, allow_;
};

}  // namespace platform
