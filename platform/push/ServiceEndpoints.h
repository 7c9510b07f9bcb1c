#pragma once
// Where the push and attribution SDKs reach their services: "pushServiceUrl" and
// "attributionServiceUrl" of the app's settings file ($VELMORA_SETTINGS, else
// $XDG_CONFIG_HOME/velmora/settings.json or ~/.config/velmora/settings.json when it exists,
// else resources/demo/app-settings.json: the local service of the demo). Read on each call;
// nothing when the file or the member is missing. Any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

std::filesystem::path sdkSettingsFile();
std::optional<std::string> sdkSetting(const std::string& key);
inline std::optional<std::string> pushServiceUrl() { return sdkSetting("pushServiceUrl"); }
inline std::optional<std::string> attributionServiceUrl() { return sdkSetting("attributionServiceUrl"); }

}  // namespace platform
