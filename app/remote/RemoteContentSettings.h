#pragma once
// Where the app reaches its Dropbox account: the app's credentials, the one-time authorization
// code, the fallback refresh token and the addresses of the token endpoint and the API hosts.
//
// The settings file is a JSON object:
//   {"appKey": "...", "appSecret": "...", "authorizationCode": "...", "fallbackRefreshToken": "...",
//    "tokenEndpoint": "https://api.dropboxapi.com/oauth2/token",
//    "apiHost": "https://api.dropboxapi.com", "contentHost": "https://content.dropboxapi.com",
//    "maximumArchiveMegabytes": 1024}
// The four credentials are required; the three addresses default to Dropbox's own. Archives
// are held in memory whole: one larger than maximumArchiveMegabytes fails to download.
// Its place: --settings FILE (tools), else $VELMORA_SETTINGS, else
// $XDG_CONFIG_HOME/velmora/settings.json (~/.config/velmora/settings.json). When no file is
// there, the app uses resources/demo/app-settings.json: the local demo catalog server.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

struct RemoteContentSettings {
    std::string appKey;
    std::string appSecret;
    std::string authorizationCode;
    std::string fallbackRefreshToken;
    std::string tokenEndpoint = "https://api.dropboxapi.com/oauth2/token";
    std::string apiHost = "https://api.dropboxapi.com";
    std::string contentHost = "https://content.dropboxapi.com";
    std::size_t maximumArchiveBytes = std::size_t{1024} << 20;

    // The largest "maximumArchiveMegabytes" accepted.
    static constexpr std::uint64_t kMaximumArchiveMegabytes = 1 << 20;

    // Nothing (and a one-line reason in `error`) when the file cannot be read, is not a JSON
    // object, lacks a credential or holds a value that is not a string.
    static std::optional<RemoteContentSettings> load(const std::filesystem::path& file, std::string* error = nullptr);
    static std::optional<RemoteContentSettings> parse(const std::string& json, std::string* error = nullptr);

    // $VELMORA_SETTINGS, else $XDG_CONFIG_HOME/velmora/settings.json, else
    // ~/.config/velmora/settings.json.
    static std::filesystem::path userFile();
    // resources/demo/app-settings.json.
    static std::filesystem::path demoFile();

    // The settings to run with: `explicitFile` when given (it must exist), else userFile() when
    // it exists (it must then be valid), else the demo file. `chosen` receives the file used.
    static std::optional<RemoteContentSettings> resolve(const std::optional<std::filesystem::path>& explicitFile,
                                                        std::string* error = nullptr,
                                                        std::filesystem::path* chosen = nullptr);
};

}  // namespace velmora
