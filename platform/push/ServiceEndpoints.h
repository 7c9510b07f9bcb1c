#pragma once
// Where the push and attribution SDKs reach their services: "pushServiceUrl" and
// "attributionServiceUrl" of the app's settings file (platform::appSettingsFile(): the user's,
// else resources/demo/app-settings.json with the local service of the demo). Read on each call;
// nothing when the file or the member is missing. Any thread.
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> sdkSetting(const std::string& key);
inline std::optional<std::string> pushServiceUrl() { return sdkSetting("pushServiceUrl"); }
inline std::optional<std::string> attributionServiceUrl() { return sdkSetting("attributionServiceUrl"); }

}  // namespace platform
