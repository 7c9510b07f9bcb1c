/*
 * Looks up one string member of the app's settings JSON file, reading and parsing the whole file
 * anew on each call.
 */
#include "platform/push/ServiceEndpoints.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "platform/foundation/Paths.h"

namespace platform {

std::optional<std::string> sdkSetting(const std::string& key) {
    std::ifstream in(appSettingsFile(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Parsing does not throw, so malformed text gives nothing.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    // A non-string member, such as a number, also gives nothing.
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace platform
