/*
 * Reports install, session and conversion events for one app token to an attribution service over
 * HTTP. One mutex-guarded, process-wide state holds the launched configuration, the last seen
 * tracking authorization status and whether a push token is set. launch() stores the configuration
 * once and sends install followed by session on the first run, or only session on later runs.
 * updateConversionValue and checkForNewTrackingStatus send nothing before launch. reset() clears
 * the state so launch() can store a configuration again. Messages go through say(), which filters
 * them by the configured level.
 */
#include "platform/push/Attribution.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/push/ServiceEndpoints.h"
#include "platform/tracking/TrackingManager.h"

namespace platform {

namespace {

// This key is set before the install request goes out, so an install whose request fails is not
// sent again on a later launch.
constexpr const char* kInstallKey = "attribution.installReported";

struct State {
    std::mutex mutex;
    std::optional<AttributionConfig> config;  // GUARDED_BY(mutex)
    bool deviceTokenSet = false;              // GUARDED_BY(mutex)
    int lastTrackingStatus = -1;              // GUARDED_BY(mutex)
};

State& state() {
    // The state is allocated once and never deleted, so it stays usable during static destruction.
    static State* s = new State();
    return *s;
}

// A message shows when the configured level is not suppress and the message's enumerator value is
// at least the configured one.
bool shows(const AttributionConfig& config, AttributionLogLevel level) {
    return config.logLevel() != AttributionLogLevel::suppress &&
           static_cast<int>(level) >= static_cast<int>(config.logLevel());
}

void say(const std::optional<AttributionConfig>& config, AttributionLogLevel level, const std::string& text) {
    // Indexed by the level's enumerator value. Without a configuration, nothing is printed.
    static const char* marks[] = {"v", "d", "i", "w", "e", ""};
    if (config && shows(*config, level))
        log("[Attribution]" + std::string(marks[static_cast<int>(level)]) + ": " + text);
}

// `then` runs once the service answered (or at once when nothing is sent), so that events
// reach the service in the order they happened.
void send(const AttributionConfig& config, std::string kind, std::optional<int> value,
          std::function<void()> then = {}) {
    // Sandbox sends nothing but still runs `then`, so the follow-up event is logged as well.
    if (config.environment() == AttributionEnvironment::sandbox) {
        say(config, AttributionLogLevel::debug, "sandbox: " + kind + " not sent");
        if (then) then();
        return;
    }
    auto url = attributionServiceUrl();
    if (!url) {
        say(config, AttributionLogLevel::error, "the settings name no attributionServiceUrl; " + kind + " not sent");
        if (then) then();
        return;
    }
    nlohmann::json body = {{"appToken", config.appToken()}, {"kind", kind}};
    if (value) body["value"] = *value;
    URLRequest request(*url + "/v1/attribution/events");
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    request.httpBody = Data::fromString(body.dump());
    say(config, AttributionLogLevel::verbose, "sending " + kind + (value ? " " + std::to_string(*value) : ""));
    URLSession::shared()
        .dataTask(request,
                  [config, kind, then](std::optional<Data>, std::optional<HTTPURLResponse> response,
                                       std::optional<Error> error) {
                      // Only 201 counts as recorded. Any other status, or a transport error
                      // reported as status 0, is logged as a warning and not retried.
                      if (response && response->statusCode == 201)
                          say(config, AttributionLogLevel::verbose, kind + " recorded");
                      else
                          say(config, AttributionLogLevel::warn,
                              kind + " not recorded: " +
                                  (error ? error->localizedDescription()
                                         : "HTTP " + std::to_string(response ? response->statusCode : 0)));
                      // `then` runs on failure too, so a session still follows a failed install.
                      if (then) then();
                  })
        ->resume();
}

std::optional<AttributionConfig> current() {
    // Returns a copy taken under the lock, so callers can use it after the lock is released even
    // if reset() runs meanwhile.
    std::lock_guard lock(state().mutex);
    return state().config;
}

}  // namespace

std::optional<AttributionConfig> AttributionConfig::make(const std::string& appToken,
                                                         AttributionEnvironment environment) {
    // "a1b2c3d4e5f6" passes. Eleven characters, or any upper-case letter, fails.
    bool valid = appToken.size() == 12 && std::all_of(appToken.begin(), appToken.end(), [](char c) {
                     return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                 });
    if (!valid) {
        log("[Attribution]e: the app token must be 12 lower-case letters and digits");
        return std::nullopt;
    }
    return AttributionConfig(appToken, environment);
}

void Attribution::launch(const AttributionConfig& config) {
    {
        std::lock_guard lock(state().mutex);
        // A second launch is ignored and the first configuration is kept. The status is seeded
        // here so that the first check reports a change only when the status really differs.
        if (state().config) return;
        state().config = config;
        state().lastTrackingStatus = static_cast<int>(TrackingManager::trackingAuthorizationStatus());
    }
    // Only the first three characters of the token reach the log.
    say(config, AttributionLogLevel::info,
        std::string("started in the ") +
            (config.environment() == AttributionEnvironment::production ? "production" : "sandbox") +
            " environment for app token " + config.appToken().substr(0, 3) + "…(redacted)");
    auto& defaults = UserDefaults::standard();
    // A missing key reads as false, which marks the first run.
    if (!defaults.boolean(kInstallKey).value_or(false)) {
        defaults.setValue(kInstallKey, true);
        // Session is sent from the install's completion, so the service receives install first.
        send(config, "install", std::nullopt, [config] { send(config, "session", std::nullopt); });
    } else {
        send(config, "session", std::nullopt);
    }
}

bool Attribution::isLaunched() { return current().has_value(); }

void Attribution::setDeviceToken(const Data& token) {
    {
        std::lock_guard lock(state().mutex);
        // An empty token marks the push token as unset.
        state().deviceTokenSet = !token.empty();
    }
    say(current(), AttributionLogLevel::verbose, "push token set (" + std::to_string(token.size()) + " bytes)");
}

void Attribution::updateConversionValue(int value) {
    auto config = current();
    if (!config) {
        log("[Attribution]e: conversion value before launch; not sent");
        return;
    }
    // Values outside 0 to 63 are logged and dropped.
    if (value < 0 || value > 63) {
        say(config, AttributionLogLevel::error, "conversion value " + std::to_string(value) + " is not from 0 to 63");
        return;
    }
    send(*config, "conversion", value);
}

int Attribution::trackingAuthorizationStatus() {
    return static_cast<int>(TrackingManager::trackingAuthorizationStatus());
}

void Attribution::checkForNewTrackingStatus() {
    int now = trackingAuthorizationStatus();
    std::optional<AttributionConfig> config;
    bool changed = false;
    {
        std::lock_guard lock(state().mutex);
        config = state().config;
        // Before launch nothing counts as changed, but the status is still recorded.
        changed = config && now != state().lastTrackingStatus;
        state().lastTrackingStatus = now;
    }
    if (!config) return;
    say(config, AttributionLogLevel::verbose, "tracking status " + std::to_string(now) + (changed ? " (changed)" : ""));
    // Each change of status sends a new session.
    if (changed) send(*config, "session", std::nullopt);
}

void Attribution::reset() {
    std::lock_guard lock(state().mutex);
    // The install key in UserDefaults is left as it is, so a launch after reset sends only a
    // session.
    state().config.reset();
    state().deviceTokenSet = false;
    state().lastTrackingStatus = -1;
}

}  // namespace platform
