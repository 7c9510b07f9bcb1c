/*
 * Keeps the user's tracking answer as a number in the system state and shows a prompt to get it.
 * requestTrackingAuthorization answers at once when an answer is stored or no prompt can be shown.
 * Otherwise it places a TrackingPromptView on the key window, whose choice is stored and then
 * reported. Each completion runs on the platform's own queue. applyHostOption and answerPrompt let
 * the host set or give the answer without the user.
 */
#include "platform/tracking/TrackingManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/services/AppBundle.h"
#include "platform/services/SystemState.h"
#include "platform/tracking/TrackingPromptView.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace platform {

namespace {

constexpr const char* kAnswerKey = "tracking.authorizationStatus";

// Where completions run: a queue of the platform's, as the phone chooses its own.
DispatchQueue& answerQueue() {
    // Never destroyed, so it stays usable during static destruction.
    static DispatchQueue* queue = new DispatchQueue("velmora.tracking");
    return *queue;
}

std::weak_ptr<TrackingPromptView>& prompt() {
    // Weak, so a prompt released by its window is not kept alive; only the latest prompt is
    // tracked.
    static std::weak_ptr<TrackingPromptView> current;
    return current;
}

void answer(std::function<void(TrackingAuthorizationStatus)> completion, TrackingAuthorizationStatus status) {
    answerQueue().async([completion = std::move(completion), status] { completion(status); });
}

}  // namespace

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
    auto stored = systemState()->number(kAnswerKey);
    if (!stored) return TrackingAuthorizationStatus::notDetermined;
    int value = static_cast<int>(*stored);
    // The answer is stored as a double and truncated. Values outside 0 to 3 read as not
    // determined.
    if (value < 0 || value > 3) return TrackingAuthorizationStatus::notDetermined;
    return static_cast<TrackingAuthorizationStatus>(value);
}

void TrackingManager::requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion) {
    auto status = trackingAuthorizationStatus();
    // A stored answer is reported without a prompt.
    if (status != TrackingAuthorizationStatus::notDetermined) return answer(std::move(completion), status);

    auto bundle = AppBundle::main();
    auto usage = bundle ? bundle->infoString("NSUserTrackingUsageDescription") : std::nullopt;
    Window* window = Application::shared().keyWindow();
    // Without a usage text or a key window, the answer is not determined and nothing is stored.
    if (!usage || usage->empty() || !window) {
        log(!window ? "tracking: no window to show the prompt on"
                    : "tracking: the app's property list has no NSUserTrackingUsageDescription; no prompt shown");
        return answer(std::move(completion), TrackingAuthorizationStatus::notDetermined);
    }
    if (auto shown = prompt().lock()) shown->choose(false);  // one prompt at a time
    // The display name is used first, then the bundle name, then the bundle directory's stem.
    std::string appName =
        bundle->infoString("CFBundleDisplayName")
            .value_or(bundle->infoString("CFBundleName").value_or(bundle->directory().stem().string()));
    auto view = View::make<TrackingPromptView>(
        window->bounds(), appName, *usage, [completion = std::move(completion)](bool allow) mutable {
            auto chosen = allow ? TrackingAuthorizationStatus::authorized : TrackingAuthorizationStatus::denied;
            // The choice is stored before the completion is queued, so the completion already sees
            // it as the current status.
            systemState()->setValue(kAnswerKey, double(int(chosen)));
            answer(std::move(completion), chosen);
        });
    window->addSubview(view);
    prompt() = view;
}

std::optional<TrackingManager::HostOption> TrackingManager::hostOptionNamed(std::string_view name) {
    if (name == "allow") return HostOption::allow;
    if (name == "deny") return HostOption::deny;
    if (name == "ask") return HostOption::ask;
    return std::nullopt;
}

void TrackingManager::applyHostOption(HostOption option) {
    auto state = systemState();
    switch (option) {
    case HostOption::allow: state->setValue(kAnswerKey, double(int(TrackingAuthorizationStatus::authorized))); break;
    case HostOption::deny: state->setValue(kAnswerKey, double(int(TrackingAuthorizationStatus::denied))); break;
    // Removing the answer makes the next request prompt again.
    case HostOption::ask: state->removeObject(kAnswerKey); break;
    }
}

bool TrackingManager::answerPrompt(bool allow) {
    auto shown = prompt().lock();
    // Returns false when no prompt is alive or it has been taken off its window.
    if (!shown || !shown->superview()) return false;
    shown->choose(allow);
    return true;
}

}  // namespace platform
