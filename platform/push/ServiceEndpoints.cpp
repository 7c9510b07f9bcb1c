#include "platform/push/ServiceEndpoints.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/Paths.h"

namespace platform {

namespace fs = std::filesystem;

fs::path sdkSettingsFile() {
    if (const char* v = std::getenv("VELMORA_SETTINGS"); v && *v) return v;
    fs::path user;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        user = fs::path(x) / "velmora" / "settings.json";
    else if (const char* h = std::getenv("HOME"); h && *h)
        user = fs::path(h) / ".config" / "velmora" / "settings.json";
    std::error_code ec;
    if (!user.empty() && fs::exists(user, ec)) return user;
    return resourceDirectory() / "demo" / "app-settings.json";
}

std::optional<std::string> sdkSetting(const std::string& key) {
    std::ifstream in(sdkSettingsFile(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace platform
