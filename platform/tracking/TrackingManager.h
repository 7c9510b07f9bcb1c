#pragma once
// Tracking authorisation as the phone's system gives it: the app asks once; the system shows
// its own modal prompt over the app (TrackingPromptView, drawn by the platform, with the usage
// text of the app's property list, NSUserTrackingUsageDescription) and keeps the answer for the
// installation, so that every later request answers at once with it.
//
// The answer can be set from outside, as a tester does in the phone's settings: the host's
// --tracking allow|deny|ask (ask forgets the answer, so that the next request prompts).
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

// The platform's values.
enum class TrackingAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

class TrackingManager {
public:
    // Any thread.
    static TrackingAuthorizationStatus trackingAuthorizationStatus();

    // Main thread. The completion runs on a queue of the platform's (not the main queue) with
    // the answer: at once when the installation has one, else once the user chose in the
    // prompt. Without a usage text in the app's property list, or without a window to show
    // the prompt on, no prompt is shown and the answer is "not determined".
    static void requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion);

    enum class HostOption { allow, deny, ask };
    static std::optional<HostOption> hostOptionNamed(std::string_view name);
    // Sets (allow, deny) or forgets (ask) the installation's answer. Main thread.
    static void applyHostOption(HostOption option);

    // The prompt on screen, answered as a tap on one of its buttons would (tests).
    static bool answerPrompt(bool allow);
};

}  // namespace platform
