#pragma once
// The install-attribution SDK: reports the app's install (once per installation) and each
// session to the attribution service (attributionServiceUrl of the settings), and conversion
// values (0 to 63).
//
//   auto config = AttributionConfig::make(appToken, AttributionEnvironment::production);
//   if (config) { config->setLogLevel(AttributionLogLevel::verbose); Attribution::launch(*config); }
//
// The app token is 12 lower-case letters and digits; make() gives nothing for any other.
// In the sandbox environment events are logged but not sent. Its log lines start "[Attribution]"
// and never carry a token in the clear. Main thread only, except trackingAuthorizationStatus,
// updateConversionValue and checkForNewTrackingStatus, which any thread may call.
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

namespace platform {

enum class AttributionEnvironment { sandbox, production };
enum class AttributionLogLevel { verbose, debug, info, warn, error, suppress };

class AttributionConfig {
public:
    static std::optional<AttributionConfig> make(const std::string& appToken, AttributionEnvironment environment);
    void setLogLevel(AttributionLogLevel level) { logLevel_ = level; }

    const std::string& appToken() const { return appToken_; }
    AttributionEnvironment environment() const { return environment_; }
    AttributionLogLevel logLevel() const { return logLevel_; }

private:
    AttributionConfig(std::string token, AttributionEnvironment environment)
        : appToken_(std::move(token)), environment_(environment) {}
    std::string appToken_;
    AttributionEnvironment environment_;
    AttributionLogLevel logLevel_ = AttributionLogLevel::info;
};

class Attribution {
public:
    // Starts the SDK: an "install" event the first time on this installation, then a
    // "session" event. A second launch in one run does nothing.
    static void launch(const AttributionConfig& config);
    static bool isLaunched();
    // The push device token, kept for the attribution of uninstalls and re-installs.
    static void setDeviceToken(const Data& token);
    // A conversion value from 0 to 63; others are refused (logged).
    static void updateConversionValue(int value);
    // The platform's tracking answer as the SDK reads it (the platform's values 0 to 3).
    static int trackingAuthorizationStatus();
    // Looks at the platform's answer again; a change since the last look is reported as a
    // session event.
    static void checkForNewTrackingStatus();

    // Tests: back to before launch.
    static void reset();
};

}  // namespace platform
