#pragma once
// Settings of the local catalog server: the app credentials it checks, the one-time
// authorization codes and refresh tokens it accepts, and the lifetimes of what it issues.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace catalogserver {

struct ServerSettings {
    std::string appKey;
    std::string appSecret;
    // Each code is accepted once per server process; a second use is invalid_grant.
    std::vector<std::string> authorizationCodes;
    // Refresh tokens accepted from the start; tokens issued for a code join them.
    std::vector<std::string> refreshTokens;
    int accessTokenLifetimeSeconds = 14400;
    int linkLifetimeSeconds = 14400;
    std::string scope = "account_info.read files.content.read files.metadata.read";
    std::string accountId = "dbid:AADemoCatalogAccount000000000000000";
    std::string uid = "4815162342";
    // "http://host:port" that temporary links start with; empty: the address the server listens on.
    std::string publicBaseUrl;
};

// Reads a settings file (JSON object with the members "appKey", "appSecret",
// "authorizationCodes", "refreshTokens", "accessTokenLifetimeSeconds", "linkLifetimeSeconds",
// "scope", "accountId", "uid", "publicBaseUrl"; absent members keep their defaults). On failure returns nothing
// and, when `error` is given, a one-line reason.
std::optional<ServerSettings> loadSettings(const std::filesystem::path& path, std::string* error = nullptr);

// "http://host[:port]" or "https://host[:port]", nothing after the host.
bool validPublicBaseUrl(const std::string& url);

// The same from JSON text.
std::optional<ServerSettings> parseSettings(const std::string& json, std::string* error = nullptr);

}  // namespace catalogserver
