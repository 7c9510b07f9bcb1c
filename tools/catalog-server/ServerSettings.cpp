/*
 * Turns JSON settings text, or a settings file, into a ServerSettings. parseSettings starts from
 * the struct's defaults and lets each member that is present overwrite its field after a type
 * check. It then validates publicBaseUrl and requires the app credentials. The first failure stops
 * the parse and leaves its message in error. loadSettings reads the file whole and prefixes any
 * error with the path.
 */
#include "tools/catalog-server/ServerSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace catalogserver {

namespace {

// Returns false so that a caller can set the message and fail in a single return statement.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool readString(const nlohmann::json& object, const char* key, std::string& out, std::string* error) {
    auto it = object.find(key);
    // An absent member is not an error; the field keeps its default.
    if (it == object.end()) return true;
    if (!it->is_string()) return fail(error, std::string("\"") + key + "\" must be a string");
    out = it->get<std::string>();
    return true;
}

bool readStrings(const nlohmann::json& object, const char* key, std::vector<std::string>& out, std::string* error) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_array()) return fail(error, std::string("\"") + key + "\" must be an array of strings");
    // A present array replaces the default list entirely rather than adding to it.
    out.clear();
    for (const auto& element : *it) {
        if (!element.is_string()) return fail(error, std::string("\"") + key + "\" must be an array of strings");
        out.push_back(element.get<std::string>());
    }
    return true;
}

bool readSeconds(const nlohmann::json& object, const char* key, int& out, std::string* error) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    // Accepts 1 to 31,536,000 seconds (365 days), which also keeps get<int> within the range of
    // int.
    if (!it->is_number_integer() || it->get<long long>() <= 0 || it->get<long long>() > 365LL * 24 * 3600)
        return fail(error, std::string("\"") + key + "\" must be a positive number of seconds");
    out = it->get<int>();
    return true;
}

}  // namespace

bool validPublicBaseUrl(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos || (url.substr(0, scheme) != "http" && url.substr(0, scheme) != "https"))
        return false;
    auto host = url.substr(scheme + 3);
    return !host.empty() && host.find_first_of("/?#@ \t\r\n") == std::string::npos;
}

std::optional<ServerSettings> parseSettings(const std::string& json, std::string* error) {
    // With exceptions off, invalid JSON yields a discarded value instead of throwing.
    auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        fail(error, "settings are not a JSON object");
        return std::nullopt;
    }
    ServerSettings settings;
    if (!readString(object, "appKey", settings.appKey, error) ||
        !readString(object, "appSecret", settings.appSecret, error) ||
        !readStrings(object, "authorizationCodes", settings.authorizationCodes, error) ||
        !readStrings(object, "refreshTokens", settings.refreshTokens, error) ||
        !readSeconds(object, "accessTokenLifetimeSeconds", settings.accessTokenLifetimeSeconds, error) ||
        !readSeconds(object, "linkLifetimeSeconds", settings.linkLifetimeSeconds, error) ||
        !readString(object, "scope", settings.scope, error) ||
        !readString(object, "accountId", settings.accountId, error) ||
        !readString(object, "uid", settings.uid, error) ||
        !readString(object, "publicBaseUrl", settings.publicBaseUrl, error))
        return std::nullopt;
    // An empty publicBaseUrl is allowed; only a non-empty one is validated.
    if (!settings.publicBaseUrl.empty() && !validPublicBaseUrl(settings.publicBaseUrl)) {
        fail(error, "\"publicBaseUrl\" must be http:// or https:// and a host, without a path");
        return std::nullopt;
    }
    // Checked after all members are read, so a type error in any member is reported before missing
    // credentials.
    if (settings.appKey.empty() || settings.appSecret.empty()) {
        fail(error, "\"appKey\" and \"appSecret\" are required");
        return std::nullopt;
    }
    return settings;
}

std::optional<ServerSettings> loadSettings(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot read " + path.string());
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto settings = parseSettings(text.str(), error);
    if (!settings && error) *error = path.string() + ": " + *error;
    return settings;
}

}  // namespace catalogserver
